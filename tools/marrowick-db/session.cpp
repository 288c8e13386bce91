#include "session.h"

#include <cstdio>
#include <cstdlib>

#include "args.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "platform/env.h"
#include "platform/locale.h"

namespace mw::tool {
void InstallHaltHandler() {
  dbf::SetHaltHandler([](uint16_t code, const std::string& text) {
    std::string shown = text;
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.erase(at, 1);
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(dbf::ExitStatusFor(code));
  });
}

void StartDates() {
  dbf::DateStartup(platform::CurrentLocale(), platform::CurrentEnv()->Today().year);
  dbf::CurrentDateSettings().century = true;
  dbf::SetDateFormat(dbf::CurrentDateSettings().format_code);
}

void OpenTable(const std::string& table, bool read_only) {
  dbf::UseOptions options;
  options.translate_oem = true;
  options.read_only = read_only;
  dbf::Select(1);
  dbf::USE(TableFileName(table), nullptr, 0, options);
}

void CloseTable() { dbf::USE(""); }

dbf::Table& CurrentTableOrDie() {
  dbf::Table* t = dbf::CurrentTable();
  if (t == nullptr) throw ToolError("no table is open");
  return *t;
}

}  // namespace mw::tool
