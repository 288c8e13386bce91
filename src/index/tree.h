// Walking one tag's B+-tree for the order and maintenance units: the
// cursor steps on the program's single descent path (descent_path.h).
//
// Cursor contract.  Every descent starts from the tag's root and leaves the
// chain of nodes from the root to one leaf on the path, each level
// with the entry it followed (interior) or stands on (leaf).  A step moves
// inside the leaf without touching the file, or climbs the path to the
// nearest level with a further pointer and descends again from there.  The
// path is stamped with the tag that filled it; a tag whose stamp is not on
// the path must search its position again before it steps.  Nodes on the
// path serve page reads of their file (PageCache), and page writes update
// them in place (write-through), so a node on the path is never stale for
// our own writes; another process's writes are taken in by forgetting it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/descent_path.h"
#include "index/index_open.h"

namespace mw::index {

// Deepest tree we follow; a deeper one can only be a damaged file.
inline constexpr int kMaxTreeDepth = 48;

enum class Toward { kFirst, kLast, kLowerBound, kUpperBound };

// Position in a node: the first entry whose key is not smaller than key
// (kLowerBound) or greater than key (kUpperBound); the count when none is.
int SearchNode(const OpenTag& tag, const mdx::Node& node, const uint8_t* key, Toward mode);

// Resets the path for the tag and descends from its root.  At the leaf the
// index is 0 (kFirst), the last entry (kLast) or the SearchNode position
// (0..count).  False after recording an error.
bool Descend(OpenTag& tag, Toward how, const uint8_t* key = nullptr);

// The tag stands on the path's leaf entry: record number, current key.
void StandOnLeaf(OpenTag& tag);
// Steps on the path (it must hold the tag): 1 moved and stands on the new
// entry, 0 no further entry (the path is unchanged), -1 error recorded.
int StepForward(OpenTag& tag);
int StepBackward(OpenTag& tag);

// Record number and key of the leaf entry at the path's leaf index.
uint32_t LeafRecord(OpenTag& tag);
const uint8_t* LeafKey(OpenTag& tag);
uint32_t LeafCount(OpenTag& tag);

// The current work area's place number of a tag (for messages).
int PlaceOf(const OpenTag& tag);

}  // namespace mw::index

namespace mw::index {
// After a search: stands on the entry at the leaf's index, or, when the
// index is past the leaf's last entry, steps on to the next leaf.  *past_end
// is set when no entry follows (the path then holds the last entry, or
// nothing for an empty tree).  False after recording an error.
bool StandAtSearchResult(OpenTag& tag, bool* past_end);
// The key as text for messages: C keys without trailing blanks, N and D
// keys as their number or date (YYYYMMDD).
std::string KeyText(const OpenTag& tag, const uint8_t* key);
}  // namespace mw::index
