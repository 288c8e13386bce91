// Values between the command line (UTF-8; dates YYYY-MM-DD, logicals T/F,
// numbers with a point) and the engine's field buffer (Windows-1252 text,
// dates in the current picture, doubles and 32-bit integers).
#pragma once

#include <cstdint>
#include <string>

#include "dbf/table.h"

namespace mw::tool {

// Windows-1252 text of a UTF-8 value; refuses a character that Windows-1252
// or the tables' OEM code page cannot hold.
std::string ToAnsi(const std::string& utf8, const std::string& field);

// YYYY-MM-DD -> YYYYMMDD; empty stays empty; refuses anything else.
std::string StoredFromIso(const std::string& iso, const std::string& field);
// YYYYMMDD -> YYYY-MM-DD; blanks (or garbage) -> empty.
std::string IsoFromStored(const std::string& stored);

// Puts one value into field f of the field buffer.  Not for memo fields,
// whose text goes through the memo file.
void StoreValue(const dbf::FieldDef& f, uint8_t* buf, const std::string& utf8);

// Field f of the current record in printed form (UTF-8).  Character fields
// lose their trailing blanks; numbers carry the field's decimals.  record:
// the table's raw record (numbers are taken from it so that wide whole
// numbers print as stored).
std::string ShowValue(const dbf::FieldDef& f, const uint8_t* buf, const char* record);

// A number printed with exactly dec decimals, "-0" never shown.
std::string FormatDecimal(double v, int dec);

}  // namespace mw::tool
