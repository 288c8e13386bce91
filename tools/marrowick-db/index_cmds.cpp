// index, tags, seek, check and reindex: the table's production index.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "check_files.h"
#include "commands.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/memo.h"
#include "index/index_build.h"
#include "index/order.h"
#include "index/verify.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "model/catalogue.h"
#include "session.h"

namespace mw::tool {
namespace {

// "NAME,D,U,expression": a name of 1-10 word characters, then two flags.
bool IsTagLine(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t start = i;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
  if (i == start || i - start > 10) return false;
  for (int flag = 0; flag < 2; ++flag) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != ',') return false;
    ++i;
    while (i < line.size() && line[i] != ',') ++i;
  }
  return i < line.size() && line[i] == ',';
}

// Tag lines each followed by their FOR line, which may be left out.
std::vector<std::string> IndexListLines(const Args& args, size_t first) {
  std::vector<std::string> lines;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string line = platform::Utf8ToAnsi(args[i]);
    if (IsTagLine(line)) {
      if (lines.size() % 2 == 1) lines.push_back("");
      lines.push_back(line);
    } else if (lines.size() % 2 == 1) {
      lines.push_back(line);
    } else {
      throw ToolError("\"" + args[i] + "\" is not a tag line (NAME,F,F,expression) and follows no tag line");
    }
  }
  if (lines.size() % 2 == 1) lines.push_back("");
  return lines;
}

void OpenWithIndex(const std::string& table, bool read_only) {
  OpenTable(table, read_only);
  index::SetIndexTo();
}

// --- check ---

class Faults {
 public:
  void Add(const std::string& text) {
    ++count_;
    std::printf("%s\n", platform::AnsiToUtf8(text).c_str());
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

uint32_t HeaderCount(const dbf::Table& t) {
  if (t.IsLevel2()) return static_cast<uint32_t>(t.header[1] | (t.header[2] << 8));
  return static_cast<uint32_t>(t.header[4]) | (static_cast<uint32_t>(t.header[5]) << 8) |
         (static_cast<uint32_t>(t.header[6]) << 16) | (static_cast<uint32_t>(t.header[7]) << 24);
}

void CheckTableSize(dbf::Table& t, Faults* faults) {
  uint64_t size = 0;
  if (t.file->Size(&size) != 0) {
    faults->Add("table: the file size cannot be read");
    return;
  }
  if (size < t.header_length) {
    faults->Add("table: the file is shorter than its header");
    return;
  }
  const uint64_t body = size - t.header_length;
  const uint64_t records = body / t.record_length;
  const uint64_t rest = body % t.record_length;
  if (rest > 1) faults->Add("table: " + std::to_string(rest) + " bytes of a partial record at the end");
  if (HeaderCount(t) != records) {
    faults->Add("table: the header counts " + std::to_string(HeaderCount(t)) + " records, the file holds " +
                std::to_string(records));
  }
}

void CheckMemos(dbf::Table& t, Faults* faults) {
  std::vector<int> memo_fields;
  for (size_t i = 0; i < t.fields.size(); ++i) {
    if (t.fields[i].type == 'M') memo_fields.push_back(static_cast<int>(i + 1));
  }
  if (memo_fields.empty()) return;
  if (!t.memo || !t.memo->file) {
    faults->Add("memo: the table has memo fields but no memo file is open");
    return;
  }
  uint64_t memo_size = 0;
  t.memo->file->Size(&memo_size);
  const uint32_t count = dbf::RecCount();
  for (uint32_t n = 1; n <= count; ++n) {
    if (!dbf::GO(n)) {
      faults->Add("record " + std::to_string(n) + " cannot be read");
      continue;
    }
    for (int field : memo_fields) {
      const dbf::FieldDef& f = t.fields[static_cast<size_t>(field - 1)];
      const std::string raw(t.record.data() + f.offset, f.length);
      std::string digits = raw.substr(raw.find_first_not_of(' ') == std::string::npos ? raw.size()
                                                                                      : raw.find_first_not_of(' '));
      // A 0x83 table holds the memos we wrote as negative block numbers.
      if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
      if (digits.empty()) continue;
      const std::string where = "record " + std::to_string(n) + " field " + f.name + ": ";
      if (digits.find_first_not_of("0123456789 ") != std::string::npos) {
        faults->Add(where + "memo reference \"" + raw + "\" is not a block number");
        continue;
      }
      const uint64_t block = std::stoull(digits);
      if (block == 0) continue;
      if (block * t.memo->block_size >= memo_size) {
        faults->Add(where + "memo block " + std::to_string(block) + " lies beyond the memo file");
        continue;
      }
      dbf::ClearError();
      dbf::ReadMemo(field);
      if (dbf::ErrorCode() != 0) {
        faults->Add(where + "memo block " + std::to_string(block) + " cannot be read: " + dbf::LastMessage());
        dbf::ClearError();
      }
    }
  }
}

void CheckIndex(dbf::Table& t, const std::string& table, Faults* faults, int* tags) {
  const std::string mdx = index::IndexFileName(t.file_name, {});
  const bool marked = !t.IsLevel2() && t.header[28] != 0;
  if (!platform::CurrentEnv()->FileExists(mdx)) {
    if (marked) faults->Add("index: the table is marked as indexed but " + mdx + " is missing");
    return;
  }
  dbf::ClearError();
  if (!index::SetIndexTo()) {
    faults->Add("index: " + dbf::LastMessage());
    return;
  }
  *tags = static_cast<int>(index::OpenTagDefinitions().size());
  if (marked && *tags == 0) {
    faults->Add("index: the table is marked as indexed but " + mdx + " holds no tags");
  }
  for (const std::string& f : index::VerifyOpenIndex()) faults->Add("index: " + f);
  (void)table;
}

}  // namespace

int CmdIndex(const Args& args) {
  if (args.size() < 2) throw ToolError("usage: index TABLE TAGLINE [FORLINE]...");
  const std::vector<std::string> lines = IndexListLines(args, 1);
  OpenTable(args[0], false);
  index::BuildIndexFromLines(lines);
  CloseTable();
  return 0;
}

int CmdTags(const Args& args) {
  if (args.size() != 1) throw ToolError("usage: tags TABLE");
  OpenWithIndex(args[0], true);
  for (const std::string& line : index::TagLines()) std::printf("%s\n", platform::AnsiToUtf8(line).c_str());
  CloseTable();
  return 0;
}

int CmdSeek(const Args& args) {
  std::vector<std::string> plain;
  bool exact = false;
  for (const std::string& a : args) {
    if (a == "--exact") {
      exact = true;
    } else {
      plain.push_back(a);
    }
  }
  if (plain.size() != 3) throw ToolError("usage: seek TABLE TAG TEXT [--exact]");
  OpenWithIndex(plain[0], true);
  index::SetOrderToTag(platform::Utf8ToAnsi(plain[1]));
  const std::string text = platform::Utf8ToAnsi(plain[2]);
  const bool found = exact ? index::FindExact(text) : index::Find(text);
  if (found) {
    std::printf("%lld\n", static_cast<long long>(dbf::RecNo()));
  } else {
    std::printf("not found\n");
  }
  CloseTable();
  return found ? 0 : 1;
}

// Opens the table for checking; false when its header is damaged, which is
// then the one fault to report (nothing else can be read through it).
bool OpenForCheck(const std::string& table, Faults* faults) {
  uint16_t code = 0;
  std::string message;
  {
    dbf::QuietErrors quiet;
    OpenTable(table, true);
    code = dbf::ErrorCode();
    message = dbf::LastMessage();
  }
  if (code == 0) return true;
  CloseTable();
  if (code != 210 && code != 211 && code != 222 && code != 100 && code != 213) {
    dbf::RecordError(code, message);  // not damage: the engine's own report
    throw ToolError(message);
  }
  faults->Add("table: " + message);
  return false;
}

int CmdCheck(const Args& args) {
  if (args.size() != 1) throw ToolError("usage: check TABLE");
  Faults faults;
  if (!OpenForCheck(args[0], &faults)) {
    std::printf("1 fault found\n");
    return 1;
  }
  dbf::Table& t = CurrentTableOrDie();
  int tags = 0;
  {
    // Damage is reported as a fault, not as an engine failure.
    dbf::QuietErrors quiet;
    const FaultSink add = [&faults](const std::string& text) { faults.Add(text); };
    CheckTableSize(t, &faults);
    CheckDeletionFlags(t, add);
    CheckMemos(t, &faults);
    CheckMemoGroups(t, add);
    CheckIndex(t, args[0], &faults, &tags);
    dbf::ClearError();
  }
  const uint32_t records = dbf::RecCount();
  CloseTable();
  if (faults.count() > 0) {
    std::printf("%d fault%s found\n", faults.count(), faults.count() == 1 ? "" : "s");
    return 1;
  }
  std::printf("sound: %u records, %d tags\n", records, tags);
  return 0;
}

namespace {

// The application's own tag definitions for a table of the statement,
// matched by file name; null for any other table.
const model::TableDef* CatalogueTableFor(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const std::string base = platform::AnsiUpper(slash == std::string::npos ? file : file.substr(slash + 1));
  for (const model::TableDef& def : model::Catalogue()) {
    if (platform::AnsiUpper(def.file) == base || platform::AnsiUpper(def.print_file) == base) return &def;
  }
  return nullptr;
}

// Builds the production index from IndexList lines; false (quietly, the
// code kept in the error state) when they cannot be built.
bool BuildQuietly(const std::vector<std::string>& lines) {
  dbf::QuietErrors quiet;
  dbf::ClearError();
  return !lines.empty() && index::BuildIndexFromLines(lines) && dbf::ErrorCode() == 0;
}

// Rebuilds from the definitions stored in the index file, read without
// opening its tree (a damaged tree must not stop the repair).  When they
// cannot be read or built, a table of the statement gets the application's
// own definitions; any other table cannot be repaired here.
void RebuildProductionIndex(dbf::Table& t) {
  const std::string mdx = index::IndexFileName(t.file_name, {});
  const model::TableDef* def = CatalogueTableFor(t.file_name);
  const bool known_tags = def != nullptr && !def->tags.empty();
  if (!known_tags && !platform::CurrentEnv()->FileExists(mdx)) {
    index::SetIndexTo();  // reports the missing file
    throw ToolError(platform::AnsiToUtf8(mdx) + " not found");
  }
  std::vector<std::string> lines;
  const bool readable = index::ReadTagLines(mdx, &lines) && !lines.empty();
  if (readable && BuildQuietly(lines)) return;
  const uint16_t code = dbf::ErrorCode();
  const std::string message = dbf::LastMessage();
  const std::string table = platform::AnsiToUtf8(t.file_name), file = platform::AnsiToUtf8(mdx);
  const char* why = readable ? "cannot be built" : "cannot be read";
  if (known_tags) {
    std::printf("%s: the tag definitions in %s %s; rebuilt with the application's own tags\n", table.c_str(),
                file.c_str(), why);
    index::BuildIndexFromLines(def->tags);
    return;
  }
  if (readable && code != 0) {
    dbf::RecordError(code, message);  // the build's own failure
    throw ToolError(message);
  }
  if (def != nullptr) {
    throw ToolError("the tag definitions in " + file + " cannot be read, and the application keeps no index for " +
                    table + ": delete " + file);
  }
  throw ToolError("the tag definitions in " + file + " cannot be read, so the index cannot be rebuilt from them: " +
                  "delete " + file + " and build it again with `marrowick-db index " + table +
                  " TAGLINE [FORLINE]...`, giving the tags the table had");
}

}  // namespace

int CmdReindex(const Args& args) {
  if (args.size() != 1) throw ToolError("usage: reindex TABLE");
  OpenTable(args[0], false);
  RebuildProductionIndex(CurrentTableOrDie());
  // A writer that died before closing the table leaves the header's record
  // count behind the records in the file, and programs that read the header
  // miss them: the close writes the count (and end marker) afresh.
  dbf::Table& t = CurrentTableOrDie();
  if (HeaderCount(t) != dbf::RecCount()) {
    t.state = dbf::TableState::kAppended;
    t.count_behind = true;  // rewritten and flushed as the table closes
  }
  CloseTable();
  return 0;
}

}  // namespace mw::tool
