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
namespace {

constexpr uint64_t kLockPatienceMs = 2000;
constexpr unsigned kLockPauseMs = 2;

}  // namespace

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

const dbf::FieldDef& FieldNamed(const std::string& name) {
  dbf::Table& t = CurrentTableOrDie();
  int n = dbf::FieldNo(name);
  if (n == 0) {
    std::string known;
    for (const dbf::FieldDef& f : t.fields) known += (known.empty() ? "" : ", ") + f.name;
    throw ToolError("no field \"" + name + "\" in " + t.file_name + " (fields: " + known + ")");
  }
  return t.fields[static_cast<size_t>(n - 1)];
}

void LockOrFail(bool (*lock)(), const std::string& what) {
  platform::Env* env = platform::CurrentEnv();
  const uint64_t start = env->TickMs();
  while (!lock()) {
    if (env->TickMs() - start >= kLockPatienceMs) {
      throw ToolError("Lock failed [" + what + "]: " + CurrentTableOrDie().file_name +
                      " is locked by another user; gave up after two seconds");
    }
    env->SleepMs(kLockPauseMs);
  }
}

}  // namespace mw::tool
