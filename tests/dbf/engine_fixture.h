// Common ground for table engine tests: a scratch directory, a fixed
// "today", errors raised as exceptions, and a clean engine for every test.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/recordcodec.h"
#include "platform/engine_state.h"
#include "platform/env.h"
#include "platform/temp_dir.h"
#include "support/test_env.h"

namespace mw::testing {

// Runs body in a child process that has its own file descriptions; the
// child must not touch the work areas it inherited.  Returns its exit code.
inline int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another process appending records to a shared table, the first field
// holding `text`, from construction until Stop(): another workstation at
// work while this one reads.  It opens the table in a work area of its own.
class AppendingProcess {
 public:
  AppendingProcess(const std::string& file, const std::string& text) {
    int started[2];
    int stop[2];
    if (::pipe(started) != 0) return;
    if (::pipe(stop) != 0) {
      ::close(started[0]);
      ::close(started[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(started[0]);
      ::close(stop[1]);
      ::_exit(Append(file, text, started[1], stop[0]));
    }
    ::close(started[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char c = 0;
    started_ = pid_ > 0 && ::read(started[0], &c, 1) == 1;
    ::close(started[0]);
  }
  ~AppendingProcess() { Stop(); }
  AppendingProcess(const AppendingProcess&) = delete;
  AppendingProcess& operator=(const AppendingProcess&) = delete;

  // Whether it opened the table and began appending.
  bool started() const { return started_; }
  // Ends the appends: the child's exit code, 0 when every append went in.
  int Stop() {
    if (stop_ >= 0) ::close(stop_);
    stop_ = -1;
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t pid = pid_;
    pid_ = -1;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // In the child: appends until the stop pipe closes.
  static int Append(const std::string& file, const std::string& text, int started, int stop) {
    try {
      dbf::SetRaiseErrors(false);
      dbf::SetReportErrors(false);
      dbf::Select(20);
      if (!dbf::USE(file + " ALIAS APPENDER")) return 10;
      if (::write(started, "s", 1) != 1) return 11;
      ::fcntl(stop, F_SETFL, O_NONBLOCK);
      char c = 0;
      while (::read(stop, &c, 1) < 0 && errno == EAGAIN) {
        if (!dbf::ALock()) continue;  // held by another for a moment: try again
        dbf::ClearRecord();
        dbf::SetFieldText(dbf::CurrentTable()->fields[0], dbf::FieldBuffer(), text);
        const bool appended = dbf::APPEND();
        dbf::Unlock();
        if (!appended) return 12;
      }
      return 0;
    } catch (...) {
      return 98;
    }
  }

  pid_t pid_ = -1;
  int stop_ = -1;
  bool started_ = false;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetEngine();
    dbf::SetRaiseErrors(true);
    platform::SetCurrentEnv(&env_);
    dbf::DateStartup(platform::DefaultLocale(), 2026);
  }
  // A failure to close is raised, so that the test that left it fails.
  void TearDown() override {
    dbf::SetRaiseErrors(true);
    dbf::SetReportErrors(true);
    platform::ResetEngine();
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // Field of the current work area by name.
  static const dbf::FieldDef& Def(const std::string& name) {
    int i = dbf::FieldNo(name);
    EXPECT_GT(i, 0) << name;
    return dbf::CurrentTable()->fields.at(static_cast<size_t>(i - 1));
  }
  static std::string Text(const std::string& name) { return dbf::GetFieldText(Def(name), dbf::FieldBuffer()); }
  static double Number(const std::string& name) { return dbf::GetFieldNumber(Def(name), dbf::FieldBuffer()); }
  static void SetText(const std::string& name, const std::string& v) {
    dbf::SetFieldText(Def(name), dbf::FieldBuffer(), v);
  }
  static void SetNumber(const std::string& name, double v) { dbf::SetFieldNumber(Def(name), dbf::FieldBuffer(), v); }

  // Appends records with the given text in the first field (exclusive table).
  static void AppendTexts(const std::vector<std::string>& values) {
    for (const std::string& v : values) {
      dbf::ClearRecord();
      dbf::SetFieldText(dbf::CurrentTable()->fields[0], dbf::FieldBuffer(), v);
      ASSERT_TRUE(dbf::APPEND());
    }
  }

  FixedDateEnv env_;
  TempDir dir_;
};

}  // namespace mw::testing
