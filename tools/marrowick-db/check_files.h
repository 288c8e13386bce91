// Byte-level checks of `check`: the record area and the memo file, read
// straight from the files so that damage is seen as it is on disk.
#pragma once

#include <functional>
#include <string>

#include "dbf/table.h"

namespace mw::tool {

using FaultSink = std::function<void(const std::string&)>;

// Deletion flags other than ' ' and '*'.
void CheckDeletionFlags(dbf::Table& t, const FaultSink& fault);
// The memo file's block size, and every memo group the records reference:
// its length inside the file and clear of the next referenced memo.
void CheckMemoGroups(dbf::Table& t, const FaultSink& fault);

}  // namespace mw::tool
