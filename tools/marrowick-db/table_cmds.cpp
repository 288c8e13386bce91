// create, info and datadir: the table as a whole.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <strings.h>

#include "model/datapath.h"
#include "args.h"
#include "commands.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/memo.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "session.h"
#include "values.h"

namespace mw::tool {
namespace {

std::string VersionText(uint8_t v) {
  switch (v) {
    case 0x02: return "level 2";
    case 0x03: return "dBASE III, no memo";
    case 0x04: return "level 7, no memo";
    case 0x83: return "dBASE III with memo";
    case 0x8B: return "dBASE IV with memo";
    case 0x8C: return "level 7 with memo";
    case 0xF5: return "FoxPro with memo";
    default: return "unknown";
  }
}

uint32_t HeaderCount(const dbf::Table& t) {
  if (t.IsLevel2()) return static_cast<uint32_t>(t.header[1] | (t.header[2] << 8));
  return static_cast<uint32_t>(t.header[4]) | (static_cast<uint32_t>(t.header[5]) << 8) |
         (static_cast<uint32_t>(t.header[6]) << 16) | (static_cast<uint32_t>(t.header[7]) << 24);
}

void PrintInfo(const dbf::Table& t, uint32_t records) {
  char version[8];
  std::snprintf(version, sizeof version, "0x%02X", t.version);
  std::printf("Table:             %s\n", t.file_name.c_str());
  std::printf("Version:           %s (%s)\n", version, VersionText(t.version).c_str());
  std::printf("Last update:       %s\n", IsoFromStored(t.last_update).c_str());
  std::printf("Records:           %u\n", records);
  std::printf("Records in header: %u\n", HeaderCount(t));
  std::printf("Header length:     %u\n", t.header_length);
  std::printf("Record length:     %u\n", t.record_length);
  std::printf("Memo file:         %s\n", t.has_memo ? dbf::MemoFileName(t.file_name, t.version).c_str() : "none");
  std::printf("Production index:  %s\n", t.header[28] ? "yes" : "no");
  if (t.IsLevel2()) {
    std::printf("Code page:         %s\n", platform::CodePageName(t.code_page));
  } else {
    std::printf("Code page:         %s (language driver 0x%02X)\n", platform::CodePageName(t.code_page), t.header[29]);
  }
  std::printf("Fields:            %zu\n", t.fields.size());
  for (const dbf::FieldDef& f : t.fields) {
    std::printf("  %s,%c,%u,%u\n", platform::AnsiToUtf8(f.name).c_str(), f.type, f.length, f.decimals);
  }
}

void RefuseDuplicateNames(const std::vector<dbf::FieldSpec>& specs) {
  std::set<std::string> seen;
  for (const dbf::FieldSpec& s : specs) {
    std::string name = s.name.substr(0, 10);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return platform::AnsiUpper(c); });
    if (!seen.insert(name).second) throw ToolError("field " + name + " is defined twice");
  }
}

std::vector<std::string> TablesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dbf") == 0 && entry.is_regular_file(ec)) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

}  // namespace

int CmdCreate(const Args& args) {
  if (args.size() < 2) throw ToolError("usage: create TABLE FIELD... (FIELD is name,type,length,decimals)");
  std::vector<dbf::FieldSpec> specs;
  for (size_t i = 1; i < args.size(); ++i) specs.push_back(ParseFieldSpec(args[i]));
  RefuseDuplicateNames(specs);
  const std::string file = TableFileName(args[0]);
  if (platform::CurrentEnv()->FileExists(file)) throw ToolError(file + " already exists");
  dbf::CreateDbf(file, specs);
  return 0;
}

int CmdInfo(const Args& args) {
  if (args.size() != 1) throw ToolError("usage: info TABLE");
  OpenTable(args[0], true);
  uint32_t records = dbf::RecCount();
  PrintInfo(CurrentTableOrDie(), records);
  CloseTable();
  return 0;
}

int CmdDataDir(const Args& args) {
  if (!args.empty()) throw ToolError("usage: datadir");
  std::string dir, error;
  if (!model::LoadDataPath(&dir, &error)) throw ToolError(error);
  std::printf("Configuration:     %s\n", model::ConfigFile().c_str());
  std::printf("Data directory:    %s\n", dir.c_str());
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::printf("(the data directory does not exist yet)\n");
    return 0;
  }
  std::vector<std::string> tables = TablesIn(dir);
  std::printf("Tables:            %zu\n", tables.size());
  // One damaged table must not hide the others: report and go on.
  dbf::QuietErrors quiet;
  for (const std::string& name : tables) {
    std::printf("\n");
    OpenTable(dir + name, true);
    if (dbf::ErrorCode() != 0) {
      std::string text = dbf::FetchErrorText();
      std::replace(text.begin(), text.end(), '\r', ' ');
      std::printf("%s: %s\n", name.c_str(), text.c_str());
      continue;
    }
    PrintInfo(CurrentTableOrDie(), dbf::RecCount());
    CloseTable();
  }
  return 0;
}

}  // namespace mw::tool
