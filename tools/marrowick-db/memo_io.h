// Memo text of the current record, through the engine's memo streams.
#pragma once

#include <string>

#include "dataset/tzfield.h"
#include "dbf/table.h"

namespace mw::tool {

// The memo of field f of the current record, Windows-1252.
std::string ReadMemoField(const dbf::FieldDef& f);
// Writes ansi as the new memo of the dataset field (edit or insert state);
// the record itself is written by the dataset's Post.  An empty text clears
// the field.  Waits for the memo lock as long as for the record locks.
void SetMemoText(dataset::TTzMemoField& field, const std::string& ansi);

}  // namespace mw::tool
