#include "model/guideline_figures.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model/datapath.h"
#include "platform/env.h"

namespace mw::model::guidelines {
namespace {

constexpr int kColumns = 7;
constexpr char kHeader[] =
    "from,until,maintenance_cap,child_support_cap,self_support_reserve,poverty_guideline,source";
// No cap or reserve comes near this; a larger figure is a typing slip.
constexpr Cents kLargestFigure = Cents{100'000'000} * 100;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits at the first six commas; the seventh column is the rest.
std::vector<std::string_view> Columns(std::string_view line) {
  std::vector<std::string_view> out;
  while (static_cast<int>(out.size()) < kColumns - 1) {
    size_t comma = line.find(',');
    if (comma == std::string_view::npos) break;
    out.push_back(Trim(line.substr(0, comma)));
    line.remove_prefix(comma + 1);
  }
  out.push_back(Trim(line));
  return out;
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

bool ParseRow(std::string_view line, Figures* row, std::string* fault) {
  std::vector<std::string_view> c = Columns(line);
  if (static_cast<int>(c.size()) != kColumns) {
    *fault = "expected 7 columns (" + std::string(kHeader) + "), found " + std::to_string(c.size());
    return false;
  }
  if (!ParseYmd(c[0], &row->from)) return *fault = "'" + std::string(c[0]) + "' is not a date YYYY-MM-DD", false;
  if (!ParseYmd(c[1], &row->until)) return *fault = "'" + std::string(c[1]) + "' is not a date YYYY-MM-DD", false;
  if (row->until < row->from) return *fault = "the period ends before it begins", false;
  static const char* const kNames[] = {"maintenance_cap", "child_support_cap", "self_support_reserve",
                                       "poverty_guideline"};
  Cents* amounts[] = {&row->maintenance_cap, &row->child_support_cap, &row->self_support_reserve,
                      &row->poverty_guideline};
  for (int i = 0; i < 4; ++i) {
    if (!ParseCents(c[2 + i], amounts[i]) || *amounts[i] <= 0 || *amounts[i] > kLargestFigure) {
      *fault = std::string(kNames[i]) + " '" + std::string(c[2 + i]) +
               "' is not a positive amount in dollars with at most two decimals";
      return false;
    }
  }
  if (c[6].empty()) return *fault = "the source of the figures is missing", false;
  row->source = std::string(c[6]);
  return true;
}

}  // namespace

bool ParseYmd(std::string_view text, Ymd* out) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int v[3] = {0, 0, 0};
  const int start[] = {0, 5, 8}, len[] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < len[i]; ++k) {
      char ch = text[start[i] + k];
      if (ch < '0' || ch > '9') return false;
      v[i] = v[i] * 10 + (ch - '0');
    }
  }
  if (v[0] < 1900 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > DaysIn(v[0], v[1])) return false;
  *out = v[0] * 10000 + v[1] * 100 + v[2];
  return true;
}

bool ParseCents(std::string_view text, Cents* out) {
  if (text.empty() || text.size() > 15) return false;
  Cents whole = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    whole = whole * 10 + (text[i] - '0');
  }
  if (i == 0) return false;
  Cents frac = 0;
  int digits = 0;
  if (i < text.size()) {
    for (++i; i < text.size(); ++i, ++digits) {
      if (digits == 2 || text[i] < '0' || text[i] > '9') return false;
      frac = frac * 10 + (text[i] - '0');
    }
    if (digits == 0) return false;
  }
  if (digits == 1) frac *= 10;
  *out = whole * 100 + frac;
  return true;
}

std::string FormatYmd(Ymd date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date / 100 % 100, date % 100, date / 10000);
  return buf;
}

std::string FormatCents(Cents amount) {
  const bool negative = amount < 0;
  std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string digits = std::to_string(a / 100);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  char cents[4];
  std::snprintf(cents, sizeof cents, "%02d", static_cast<int>(a % 100));
  return (negative ? "-$" : "$") + grouped + "." + cents;
}

bool ParseFigures(std::string_view text, const std::string& name, FiguresTable* table, std::string* error) {
  FiguresTable out;
  out.file = name;
  int line_no = 0;
  bool header_seen = false;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    if (line.empty() || line.front() == '#') continue;
    if (!header_seen && line.substr(0, 5) == "from,") {
      header_seen = true;
      continue;
    }
    Figures row;
    row.line = line_no;
    std::string fault;
    if (!ParseRow(line, &row, &fault)) {
      *table = FiguresTable{};
      *error = name + " line " + std::to_string(line_no) + ": " + fault + ". No guideline figures were used.";
      return false;
    }
    out.rows.push_back(std::move(row));
  }
  std::sort(out.rows.begin(), out.rows.end(), [](const Figures& a, const Figures& b) { return a.from < b.from; });
  for (size_t i = 1; i < out.rows.size(); ++i) {
    if (out.rows[i].from <= out.rows[i - 1].until) {
      *table = FiguresTable{};
      *error = name + " line " + std::to_string(out.rows[i].line) + ": its period overlaps the row of line " +
               std::to_string(out.rows[i - 1].line) + ". No guideline figures were used.";
      return false;
    }
  }
  if (out.rows.empty()) {
    *table = FiguresTable{};
    *error = name + " holds no figures. No guideline figures were used.";
    return false;
  }
  *table = std::move(out);
  return true;
}

bool LoadFigures(const std::string& path, FiguresTable* table, std::string* error) {
  platform::Env* env = platform::CurrentEnv();
  std::unique_ptr<platform::File> file;
  int rc = env->OpenFile(path, platform::Access::kReadOnly, platform::Share::kDenyNone,
                         platform::Disposition::kOpenExisting, &file);
  std::uint64_t size = 0;
  if (rc == platform::kOk) rc = file->Size(&size);
  if (rc == platform::kOk && size > 1'000'000) rc = platform::kGeneralFailure;
  std::string text(static_cast<size_t>(rc == platform::kOk ? size : 0), '\0');
  size_t got = 0;
  if (rc == platform::kOk && size > 0) rc = file->ReadAt(0, text.data(), text.size(), &got);
  if (rc != platform::kOk || got != text.size()) {
    *table = FiguresTable{};
    *error = "The guideline figures table " + path + " could not be read (error " + std::to_string(rc) + ").";
    return false;
  }
  return ParseFigures(text, path, table, error);
}

std::string FiguresPath() {
  platform::Env* env = platform::CurrentEnv();
  const std::string in_data = DataPath() + kFiguresFileName;
  if (!DataPath().empty() && env->FileExists(in_data)) return in_data;
  // Beside the program in a build tree, in the installed share directory otherwise.
  return ResourceDir(kFiguresFileName) + kFiguresFileName;
}

const Figures* FiguresFor(const FiguresTable& table, Ymd date, bool* past_newest, std::string* error) {
  *past_newest = false;
  for (const Figures& row : table.rows) {
    if (row.from <= date && date <= row.until) return &row;
  }
  if (!table.rows.empty() && date > table.rows.back().until) {
    *past_newest = true;
    return &table.rows.back();
  }
  *error = "The guideline figures table " + table.file + " has no figures in force on " + FormatYmd(date) + ".";
  return nullptr;
}

}  // namespace mw::model::guidelines
