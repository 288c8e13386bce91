// Keeping every open tag equal to the table: the keys of appended and
// rewritten records, inserted into and removed from the trees.
//
// Insertion puts a key after the equal keys already present (so appended
// records keep record-number order among equal keys, as a rebuild has
// them); a full node is split, the upper half going to a new page at the
// end of the file, and a split root gets a new root above it.  Removal
// takes the entry out of its leaf; a leaf losing its last entry is zeroed
// and left unreferenced, its parent losing the pointer (the last entry's
// pointer becomes the trailing one when the trailing child went), and a
// root left with a single child is replaced by it.  Interior keys always
// stay the greatest key of their child's subtree.  A unique tag holds one
// entry per distinct key: when the record holding a key's entry leaves it,
// the lowest-numbered other record with that key takes the entry, as a
// rebuild would give it.  Deleting or recalling a record changes no key.
#pragma once

#include <cstdint>

#include "index/index_open.h"

namespace mw::index {

// After APPEND: the new (current) record's key into every open tag; a
// failure takes the keys out of the tags that had received them.
bool AppendNewKey();
// After REPLACE: moves the current record's key in every tag whose key or
// FOR result changed (the old ones were noted by the IndexArea before).
bool CompareKeys();

// One tag (the FOR condition is the caller's): false after recording an
// error.  RemoveKey succeeds without removing anything where the tag need
// not hold the entry (a FOR tag, or a unique tag holding the key for
// another record).
bool InsertKey(OpenTag& tag, uint32_t recno, const uint8_t* key);
bool RemoveKey(OpenTag& tag, uint32_t recno, const uint8_t* key, bool refill_unique = true);

}  // namespace mw::index
