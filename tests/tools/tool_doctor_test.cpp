// marrowick-db doctor: a healthy generated directory, each finding from a
// small damaged one, locks made not to conflict, and --hold/--probe as two
// processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "doctor.h"
#include "platform/env.h"
#include "platform/temp_dir.h"
#include "tools/tool_runner.h"

namespace mw::testing {
namespace {

namespace fs = std::filesystem;
using tool::doctor::Child;
using tool::doctor::Report;
using tool::doctor::Severity;

std::string BinPath(const std::string& name) {
  const char* dir = std::getenv("MW_BIN_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// A generated directory of a few matters, made once and copied per test.
const std::string& GeneratedTemplate() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string out = dir.File("gen");
    const std::string cmd = BinPath("mw-workload") + " gen " + out + " 3 --quiet >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
  }();
  return path;
}

std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = ReadBytes(e.path());
  return files;
}

bool HasLine(const std::string& out, const std::string& severity, const std::string& text) {
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(severity + " ", 0) == 0 && line.find(text) != std::string::npos) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

class DoctorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.File("data");
    fs::copy(GeneratedTemplate(), dir_);
    fs::remove(dir_ + "/qmk.ini");
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  TempDir tmp_;
  std::string dir_;
};

TEST_F(DoctorTest, HealthyGeneratedDirectoryIsSoundAndLeftAsItWas) {
  const auto before = Contents(dir_);
  const ToolResult r = RunTool({"doctor", dir_});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r.out, "ok", "locks: the share byte, record, append, memo, semaphore region")) << r.out;
  EXPECT_TRUE(HasLine(r.out, "ok", "table General.dbf: sound: 3 records, 1 tags")) << r.out;
  EXPECT_TRUE(HasLine(r.out, "ok", "table Support.dbf: sound")) << r.out;
  EXPECT_NE(r.out.find("nothing wrong found"), std::string::npos) << r.out;
  // No table, index or memo changed, and no scratch file stays behind.
  EXPECT_EQ(Contents(dir_), before);
}

struct DamageCase {
  const char* name;
  std::function<void(const std::string& dir)> damage;
  const char* severity;
  const char* expected;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

void PutBytes(const std::string& path, const std::string& bytes) { WriteBytes(path, bytes); }

const DamageCase kDamage[] = {
    {"FaultyIndex",
     [](const std::string& d) {
       std::string mdx = ReadBytes(d + "/General.MDX");
       mdx[28] = 0;  // the tag count
       PutBytes(d + "/General.MDX", mdx);
     },
     "error", "table General.dbf: index: the table is marked as indexed but"},
    {"TableThatDoesNotOpen", [](const std::string& d) { PutBytes(d + "/Support.dbf", std::string(40, 'x')); },
     "error", "table Support.dbf: "},
    {"MissingTable", [](const std::string& d) { fs::remove(d + "/L_AP.dbf"); }, "warning",
     "table L_AP.dbf: missing"},
    {"StaleSemaphoreWithAReader",
     [](const std::string& d) { PutBytes(d + "/General.@S@", std::string("\x02\x01\x07\x00", 4)); }, "error",
     "leftover General.@S@: 2 logins and 1 read in progress registered (change counter 7), but nobody has the "
     "table open"},
    {"StaleSemaphoreLoginOnly",
     [](const std::string& d) { PutBytes(d + "/Income.@S@", std::string("\x01\x00\x00\x00", 4)); }, "warning",
     "leftover Income.@S@: 1 login and 0 reads"},
    {"ProgramTemporaryFile", [](const std::string& d) { PutBytes(d + "/TZPa1b2c3", "sort run"); }, "warning",
     "leftover TZPa1b2c3: a temporary file of the program nobody uses"},
    {"DoctorScratchFile", [](const std::string& d) { PutBytes(d + "/MWDOCTOR-HOLD-ws1-17-ab.tmp", ""); },
     "warning", "leftover MWDOCTOR-HOLD-ws1-17-ab.tmp: a temporary file of marrowick-db doctor"},
    {"CaseTwins",
     [](const std::string& d) { fs::copy_file(d + "/F_vehicals.dbf", d + "/F_Vehicals.dbf"); }, "error",
     "names: F_Vehicals.dbf and F_vehicals.dbf differ only in letter case"},
    {"FileNotWritableByTheGroup",
     [](const std::string& d) {
       ::chmod(d.c_str(), 0775);
       for (const auto& e : fs::directory_iterator(d)) ::chmod(e.path().c_str(), 0664);
       ::chmod((d + "/Family.dbt").c_str(), 0644);
     },
     "warning", "permissions: Family.dbt is not writable by the directory's group"},
};

class DoctorDamageTest : public DoctorTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DoctorDamageTest, EachFindingIsReportedAndNothingIsRepaired) {
  GetParam().damage(dir_);
  const auto before = Contents(dir_);
  const ToolResult r = RunTool({"doctor", dir_});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(HasLine(r.out, GetParam().severity, GetParam().expected)) << r.out << r.err;
  // The finding stands alone: every other line of the damaged directory is fine.
  const std::string expected = GetParam().expected;
  const std::string subject = expected.substr(0, expected.find(':'));
  for (const char* severity : {"error", "warning"}) {
    size_t at = 0;
    while ((at = r.out.find(std::string("\n") + severity + " ", at)) != std::string::npos) {
      ++at;
      const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
      EXPECT_NE(line.find(subject), std::string::npos) << line;
    }
  }
  EXPECT_EQ(Contents(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoctorDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Locks that do not conflict, as on a share mounted without byte-range
// locks: every lock and open succeeds whatever another process holds.
class NoConflictEnv : public platform::EnvWrapper {
 public:
  explicit NoConflictEnv(platform::Env* target) : EnvWrapper(target) {}
  int OpenFile(const std::string& path, platform::Access access, platform::Share, platform::Disposition disposition,
               std::unique_ptr<platform::File>* out) override {
    const int rc = target()->OpenFile(path, access, platform::Share::kDenyNone, disposition, out);
    if (rc == 0) *out = std::make_unique<LocalFile>(std::move(*out));
    return rc;
  }

 private:
  class LocalFile : public platform::File {
   public:
    explicit LocalFile(std::unique_ptr<platform::File> f) : f_(std::move(f)) {}
    int ReadAt(uint64_t off, void* buf, size_t n, size_t* got) override { return f_->ReadAt(off, buf, n, got); }
    int WriteAt(uint64_t off, const void* buf, size_t n) override { return f_->WriteAt(off, buf, n); }
    int Size(uint64_t* size) override { return f_->Size(size); }
    int Truncate(uint64_t size) override { return f_->Truncate(size); }
    int Flush() override { return f_->Flush(); }
    int LockRange(uint64_t, uint64_t) override { return 0; }
    int UnlockRange(uint64_t, uint64_t) override { return 0; }
    int ModifiedDate(platform::CalendarDate* date) override { return f_->ModifiedDate(date); }

   private:
    std::unique_ptr<platform::File> f_;
  };
};

std::vector<std::string> Scratch(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("MWDOCTOR", 0) == 0) names.push_back(e.path().filename());
  }
  return names;
}

TEST_F(DoctorTest, LocksThatDoNotConflictAreAnErrorNamingTheLikelyCause) {
  {
    Report real(false);
    tool::doctor::CheckLocks(dir_, &real);
    ASSERT_FALSE(real.findings().empty());
    EXPECT_EQ(real.findings().front().first, Severity::kOk) << real.findings().front().second;
    EXPECT_EQ(real.problems(), 0);
  }
  NoConflictEnv env(platform::PosixEnv());
  platform::Env* prev = platform::SetCurrentEnv(&env);
  Report report(false);
  tool::doctor::CheckLocks(dir_, &report);
  platform::SetCurrentEnv(prev);
  ASSERT_FALSE(report.findings().empty());
  const auto& [severity, text] = report.findings().front();
  EXPECT_EQ(severity, Severity::kError);
  for (const char* kind : {"share byte", "record", "append", "memo", "semaphore region", "nobrl"}) {
    EXPECT_NE(text.find(kind), std::string::npos) << kind << " in: " << text;
  }
  EXPECT_TRUE(Scratch(dir_).empty());
}

// A disk nearly full.
class SmallDiskEnv : public platform::EnvWrapper {
 public:
  explicit SmallDiskEnv(platform::Env* target) : EnvWrapper(target) {}
  int FreeDiskSpace(const std::string&, uint64_t* bytes) override {
    *bytes = 4096;
    return 0;
  }
};

TEST_F(DoctorTest, TooLittleRoomForAReindexOfTheLargestTableIsAnError) {
  SmallDiskEnv env(platform::PosixEnv());
  platform::Env* prev = platform::SetCurrentEnv(&env);
  Report report(false);
  tool::doctor::CheckFreeSpace(dir_, &report);
  platform::SetCurrentEnv(prev);
  ASSERT_EQ(report.findings().size(), 1u);
  EXPECT_EQ(report.findings()[0].first, Severity::kError);
  EXPECT_EQ(report.findings()[0].second.rfind("space: 0.0 MB free, a reindex of Expenses needs ", 0), 0u)
      << report.findings()[0].second;
}

// Starts `doctor --hold` and waits until it holds.
std::unique_ptr<Child> StartHold(const std::string& dir, std::string* held) {
  auto hold = std::make_unique<Child>(std::vector<std::string>{"doctor", "--hold", dir});
  std::string line;
  EXPECT_TRUE(hold->ReadLine(&line, 20000));
  EXPECT_EQ(line.rfind("holding the locks on ", 0), 0u) << line;
  *held = line.substr(line.find(dir));
  return hold;
}

TEST_F(DoctorTest, ProbeSeesEveryLockOfAHoldInAnotherProcess) {
  std::string held;
  auto hold = StartHold(dir_, &held);
  EXPECT_TRUE(fs::exists(held));
  const ToolResult probe = RunTool({"doctor", "--probe", dir_});
  EXPECT_EQ(probe.status, 0) << probe.out << probe.err;
  EXPECT_TRUE(HasLine(probe.out, "ok",
                      "locks: the share byte, record, append, memo, semaphore region and semaphore login byte "
                      "locks held by marrowick-db doctor --hold on "))
      << probe.out;
  EXPECT_EQ(hold->Finish(), 0);
  EXPECT_FALSE(fs::exists(held));
  // Nothing holds now: the probe says so instead of passing.
  const ToolResult none = RunTool({"doctor", "--probe", dir_});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(HasLine(none.out, "error", "no `marrowick-db doctor --hold")) << none.out;
}

TEST_F(DoctorTest, ProbeOfAScratchFileNobodyHoldsReportsLocksThatDoNotConflict) {
  // What a probe sees when the hold's locks never reached the server.
  WriteBytes(File("MWDOCTOR-HOLD-elsewhere-1-ab.tmp"), "held by marrowick-db doctor --hold on elsewhere\n");
  const ToolResult probe = RunTool({"doctor", "--probe", dir_});
  EXPECT_EQ(probe.status, 1);
  EXPECT_TRUE(HasLine(probe.out, "error", "held by marrowick-db doctor --hold on elsewhere were granted here"))
      << probe.out;
}

TEST_F(DoctorTest, AnInterruptedHoldRemovesItsScratchFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::string held;
    auto hold = StartHold(dir_, &held);
    ASSERT_TRUE(fs::exists(held)) << held;
    ::kill(hold->pid(), sig);
    EXPECT_EQ(hold->Finish(), 128 + sig);
    EXPECT_FALSE(fs::exists(held)) << "signal " << sig;
  }
  EXPECT_TRUE(Scratch(dir_).empty());
}

}  // namespace
}  // namespace mw::testing
