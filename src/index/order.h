// The controlling order of a work area, moving in key order, and searching.
//
// Place 1 of a work area holds the controlling tag; GoTop, GoBottom and SKIP
// of the table engine then move in its key order (IndexArea answers the
// engine's FirstInOrder ... PriorInOrder).  The natural order (order 0)
// moves in record order while every tag stays open and maintained.
//
// Position contract.  The controlling tag stands on the entry of the work
// area's current record; when the work area moved by other means (GO, a
// write, another work area's descent), the next step first searches the
// current record's key again (SoftSyncIndex) and steps from there.  A record
// that the tag does not hold (a FOR condition rejects it, or a unique tag
// holds its key for another record) steps to the neighbouring keys.
// Every movement and search runs under a read registration and first takes
// in other processes' changes.
#pragma once

#include <string>

namespace mw::index {

// n = 0: natural order; 1..tag count: that tag.  Codes 215, 220, 221.
bool Set_Order_To(int n);
// First tag (in tag-table order) whose name begins with the trimmed,
// upper-cased name (at most 10 characters); empty: natural order.
bool SetOrderToTag(const std::string& name);
// Tag number of the controlling tag; 0 in natural order or without index.
int CurrentOrder();

// Searches the controlling tag: Find matches a C key on the text's length,
// FindExact on the whole key.  Found: the work area stands on the record;
// not found: at end of file.  Sets the found flag.
bool Find(const std::string& text);
bool FindExact(const std::string& text);
// The result of the last Find, GoTop or SyncIndex.
bool Found();
// When on, a failed Find stays on the entry it reached (off by default).
bool SetNear(bool on);

// Positions the controlling tag (all: every open tag) on the current
// record; code 212 when the record's key is missing.
bool SyncIndex(bool all);
// Recomputes every open tag's current key from the current record.
void RefreshKeys();

// Queries for the dataset component.
bool IndexIsOpen();
bool OrderBof();
bool OrderEof();
bool OrderDescending();

}  // namespace mw::index
