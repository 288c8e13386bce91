// CSV text as RFC 4180 has it: comma-separated cells, records ending in
// CR LF (a bare LF is taken as well), cells in double quotes when they hold
// commas, quotes (doubled) or line breaks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mw::tool {

struct CsvRow {
  size_t line = 0;  // the line the row begins on, from 1
  std::vector<std::string> cells;
};

// Every row of text, the header included.  A UTF-8 byte-order mark in front
// is skipped; a line break at the very end does not start another row.
// Malformed quoting is refused with a ToolError naming source and line.
std::vector<CsvRow> ParseCsv(std::string_view text, const std::string& source);

}  // namespace mw::tool
