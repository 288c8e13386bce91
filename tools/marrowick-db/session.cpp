#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "args.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "index/semaphore.h"
#include "platform/env.h"
#include "platform/locale.h"

namespace mw::tool {
namespace {

std::function<std::string()>& Note() {
  static std::function<std::string()> note;
  return note;
}

// As the application stops: out of every semaphore file first, so that no
// reader or writer's mark of ours keeps another workstation waiting, then
// every work area closed.  The engine may be in the middle of any command
// (a report from inside a semaphore operation included); later reports are
// not delivered while halting, and a second call does nothing.
void LetGoOfEverything() {
  static bool done = false;
  if (done) return;
  done = true;
  try {
    index::LogOutOfAllSemaphores();
    dbf::ShutdownEngine();
  } catch (...) {
    // Nothing more can be put right on the way out.
  }
}

}  // namespace

void InstallHaltHandler() {
  dbf::SetHaltHandler([](uint16_t code, const std::string& text) {
    std::fflush(stdout);
    LetGoOfEverything();
    std::string shown = text;
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.erase(at, 1);
    std::fprintf(stderr, "%s\n", shown.c_str());
    const std::string note = StopNote();
    if (!note.empty()) std::fprintf(stderr, "marrowick-db: %s\n", note.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(dbf::ExitStatusFor(code));
  });
}

void SetStopNote(std::function<std::string()> note) { Note() = std::move(note); }

std::string StopNote() { return Note() ? Note()() : std::string(); }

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
