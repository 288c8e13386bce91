// Walking and checking a tag's tree, independent of the order unit: used by
// tests, by `marrowick-db check` and for listings in key order.
//
// Every walk guards against damaged files: page numbers inside the file and
// beyond its header, entry counts that fit a page, no page visited twice,
// bounded depth.  Damage ends a walk with a fault, never a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "index/index_open.h"

namespace mw::index {

// Calls visit(record number, key) for every leaf entry in key order; visit
// returns false to stop.  False when the tree is damaged (*fault says how).
bool LeafWalk(const OpenTag& tag, const std::function<bool(uint32_t recno, const uint8_t* key)>& visit,
              std::string* fault = nullptr);

// The record numbers of an open tag of the current work area in key order;
// false (with 221 or 222 recorded) when the tag is not open or damaged.
bool RecordsInTagOrder(const std::string& tag_name, std::vector<uint32_t>* records);

struct TreeReport {
  std::vector<std::string> faults;
  uint64_t entries = 0;  // leaf entries
  int depth = 0;         // levels, 1 for a root leaf
  uint64_t pages = 0;
};

// Tree invariants: keys in order inside every node (strictly for unique
// tags), each interior entry's key equal to the greatest key of its child's
// subtree, the trailing child not below the last entry, all leaves at one
// depth, no empty leaf below the root (an interior node may be left with
// its trailing child alone).
TreeReport VerifyTree(const OpenTag& tag);

// VerifyTree plus the table: one entry per record passing the FOR condition
// (one per distinct key for unique tags), each entry's key equal to its
// record's key.  Reads every record of the current work area.
TreeReport VerifyTag(const OpenTag& tag);

// VerifyTag for every open tag of the current work area; the faults are
// prefixed with the tag description.
std::vector<std::string> VerifyOpenIndex();

}  // namespace mw::index
