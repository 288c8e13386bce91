// Memo text of the current record, through the engine's memo streams.
#pragma once

#include <string>

#include "dbf/table.h"

namespace mw::tool {

// The memo of field f of the current record, Windows-1252.
std::string ReadMemoField(const dbf::FieldDef& f);
// Writes ansi as the new memo of field f and puts its block number into the
// field buffer; the record itself is written by the caller's APPEND or
// REPLACE afterwards.  An empty text clears the field.
void WriteMemoField(const dbf::FieldDef& f, const std::string& ansi);

}  // namespace mw::tool
