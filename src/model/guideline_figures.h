// The figures the support guidelines depend on and that change by date: the
// maintenance income cap, the combined parental income cap, the self-support
// reserve and the poverty guideline for one person.  The caps move every two
// years and the other two every year, so they are data: a small text file the
// office can bring up to date, never constants in the code.
//
// The file (Guidelines.csv) holds one row per period:
//
//   # comment lines and blank lines are skipped
//   from,until,maintenance_cap,child_support_cap,self_support_reserve,poverty_guideline,source
//   2025-03-01,2026-02-28,228000.00,183000.00,21128.00,15650.00,where the figures come from
//
// Dates are YYYY-MM-DD and both ends belong to the period; amounts are
// dollars with at most two decimals; the source is the rest of the line.
// Periods may not overlap.  A row that breaks any of this makes the whole
// table unusable: a wrong cap must never give a result that looks right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mw::model::guidelines {

using Cents = std::int64_t;

// A date as the number yyyymmdd (20260301); 0 stands for "not given".
using Ymd = int;

struct Figures {
  Ymd from = 0;
  Ymd until = 0;
  Cents maintenance_cap = 0;
  Cents child_support_cap = 0;
  Cents self_support_reserve = 0;
  Cents poverty_guideline = 0;
  std::string source;
  int line = 0;  // in the file, for messages
};

struct FiguresTable {
  std::string file;            // where it was read from, for the worksheet
  std::vector<Figures> rows;   // by date, oldest first
};

// The file's name, looked for first in the data directory (the office's
// copy), then beside the program (the one shipped with it).
inline constexpr char kFiguresFileName[] = "Guidelines.csv";
// The path of the table to use: DataPath()'s copy when it exists, else the
// program directory's.
std::string FiguresPath();

// Parses the text of a figures table; name labels messages.  On a bad row
// returns false with *error naming the file, the line and the fault, and
// leaves *table empty.
bool ParseFigures(std::string_view text, const std::string& name, FiguresTable* table, std::string* error);
// Reads and parses the file at path.
bool LoadFigures(const std::string& path, FiguresTable* table, std::string* error);

// The row to use on date.  Returns the row in force; when date lies after
// the newest row's period, the newest row with *past_newest set.  Returns
// nullptr with *error set when no row covers the date otherwise (before the
// oldest row, or in a gap between rows).
const Figures* FiguresFor(const FiguresTable& table, Ymd date, bool* past_newest, std::string* error);

// "MM/DD/YYYY" of a yyyymmdd date.
std::string FormatYmd(Ymd date);
// "$1,234.56" (negative amounts as "-$1,234.56").
std::string FormatCents(Cents amount);
// Parses "1234.56", "1234.5", "1234" (no sign, no separators) into cents.
bool ParseCents(std::string_view text, Cents* out);
// Parses "YYYY-MM-DD" into a valid calendar date.
bool ParseYmd(std::string_view text, Ymd* out);

}  // namespace mw::model::guidelines
