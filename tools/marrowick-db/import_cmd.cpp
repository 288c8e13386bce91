// import: every row of a CSV file appended through the dataset, each row
// one Insert/Post.  The whole file is checked before the first row is
// written, so that a bad file appends nothing.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "csv.h"
#include "dbf/engine.h"
#include "platform/codepage.h"
#include "session.h"
#include "table_dataset.h"

namespace mw::tool {
namespace {

constexpr size_t kProgressEvery = 10000;

std::string Count(size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string ReadAllFrom(std::FILE* in, const std::string& source) {
  std::string text;
  char buf[65536];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, got);
  if (std::ferror(in)) throw ToolError("cannot read " + source + ": " + std::strerror(errno));
  return text;
}

std::string ReadInput(const std::string& name) {
  if (name == "-") return ReadAllFrom(stdin, "standard input");
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (in == nullptr) throw ToolError("cannot open " + name + ": " + std::strerror(errno));
  try {
    std::string text = ReadAllFrom(in, name);
    std::fclose(in);
    return text;
  } catch (...) {
    std::fclose(in);
    throw;
  }
}

// The fields the header names, in column order.
std::vector<dataset::TTzField*> HeaderFields(dataset::TTzDbf& ds, const CsvRow& header, const std::string& source) {
  std::vector<dataset::TTzField*> fields;
  std::set<dataset::TTzField*> seen;
  for (size_t i = 0; i < header.cells.size(); ++i) {
    const std::string where = source + ": column " + std::to_string(i + 1) + " of the header: ";
    if (header.cells[i].empty()) throw ToolError(where + "no field name");
    dataset::TTzField* f = nullptr;
    try {
      f = &FieldOf(ds, header.cells[i]);
    } catch (const ToolError& e) {
      throw ToolError(where + e.what());
    }
    if (!seen.insert(f).second) throw ToolError(where + "field " + header.cells[i] + " is named twice");
    fields.push_back(f);
  }
  return fields;
}

std::vector<FieldValue> RowValues(const std::vector<dataset::TTzField*>& fields, const CsvRow& row, size_t number,
                                  const std::string& source, platform::CodePage cp) {
  const std::string where = source + ": row " + std::to_string(number) + " (line " + std::to_string(row.line) + ")";
  if (row.cells.size() != fields.size()) {
    throw ToolError(where + " has " + Count(row.cells.size(), "value") + "; the header names " +
                    Count(fields.size(), "field"));
  }
  std::vector<FieldValue> values;
  for (size_t i = 0; i < fields.size(); ++i) {
    try {
      values.push_back(ParseValue(fields[i]->Def(), row.cells[i], cp));
    } catch (const ToolError& e) {
      throw ToolError(where + ", column " + platform::AnsiToUtf8(fields[i]->FieldName()) + ": " + e.what());
    }
  }
  return values;
}

void ShowProgress(size_t done, size_t total) {
  std::fprintf(stderr, "\rimported %zu of %zu rows", done, total);
  std::fflush(stderr);
}

}  // namespace

int CmdImport(const Args& args) {
  if (args.size() != 2) throw ToolError("usage: import TABLE FILE|-");
  const std::string source = args[1] == "-" ? "standard input" : args[1];
  const std::string text = ReadInput(args[1]);
  TableDataset table(args[0], false);
  std::vector<CsvRow> rows = ParseCsv(text, source);
  if (rows.empty()) throw ToolError(source + ": no header row");
  const std::vector<dataset::TTzField*> fields = HeaderFields(table.ds(), rows[0], source);
  std::vector<std::vector<FieldValue>> records;
  records.reserve(rows.size() - 1);
  for (size_t r = 1; r < rows.size(); ++r) {
    records.push_back(RowValues(fields, rows[r], r, source, table.ds().TextCodePage()));
    rows[r].cells.clear();
  }

  const bool progress = ::isatty(STDERR_FILENO) == 1 && records.size() >= kProgressEvery;
  // An engine error ends the process inside Post (or an exception leaves
  // this function); the error is followed by how far the import got.
  static size_t appended = 0, total = 0;
  appended = 0;
  total = records.size();
  SetStopNote([] {
    return "import stopped at row " + std::to_string(appended + 1) + "; " + std::to_string(appended) + " of " +
           Count(total, "row") + " had been appended before it";
  });
  // The rows are flushed together at the end, not one by one; the rows of
  // an import stopped by an error are flushed as the scope ends too.
  dbf::BulkWrite bulk;
  for (size_t r = 0; r < records.size(); ++r) {
    table.ds().Insert();
    for (size_t i = 0; i < fields.size(); ++i) AssignValue(*fields[i], records[r][i]);
    table.ds().Post();
    try {
      table.CheckWritten("row " + std::to_string(r + 1));
    } catch (const ToolError& e) {
      SetStopNote(nullptr);
      if (progress) std::fputc('\n', stderr);
      throw ToolError(std::string(e.what()) + "; " + std::to_string(r) + " of " + Count(records.size(), "row") +
                      " had been appended before it");
    }
    appended = r + 1;
    if (progress && (r + 1) % kProgressEvery == 0) ShowProgress(r + 1, records.size());
  }
  SetStopNote(nullptr);
  if (progress) {
    ShowProgress(records.size(), records.size());
    std::fputc('\n', stderr);
  }
  // A failure to flush halts through the engine's error report.
  bulk.Finish();
  return 0;
}

}  // namespace mw::tool
