// Files the engine creates are as shared as the directory they are created
// in, and a one-off index lives in a private directory of its own: so an
// office group can share the data directory whatever each member's umask,
// and nobody else can reach a print's temporary index.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "dbf/engine_fixture.h"
#include "index/index_build.h"
#include "index/index_open.h"
#include "index/private_index.h"

namespace mw::testing {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the process's umask for a scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// TMPDIR for a scope.
class TempDirVariable {
 public:
  explicit TempDirVariable(const std::string& value) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~TempDirVariable() {
    if (had_) {
      ::setenv("TMPDIR", old_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

class ShareModeTest : public EngineTest {
 protected:
  // A table with a memo and an index, open shared (so logged in to its
  // semaphore file), in dir.
  void MakeTable(const std::string& dir) {
    const std::string table = dir + "/t.dbf";
    ASSERT_TRUE(dbf::CreateDbf(table, {{"matter", 'C', 20, 0}, {"notes", 'M', 10, 0}}));
    ASSERT_TRUE(dbf::USE(table));
    ASSERT_TRUE(index::BuildIndexFromLines({"MATTER,F,F,matter", ""}));
    ASSERT_TRUE(index::SetIndexTo());
  }
};

TEST_F(ShareModeTest, NewFilesAreAsSharedAsTheirDirectory) {
  const Umask umask(022);
  struct Case {
    const char* what;
    mode_t dir_mode;
    mode_t group_bits;  // the group's bits every new file must have
    mode_t other_bits;
  };
  const Case cases[] = {
      {"an office's shared directory (setgid, group-writable)", 02770, S_IRGRP | S_IWGRP, 0},
      {"a group-writable directory that others may enter", 0775, S_IRGRP | S_IWGRP, S_IROTH},
      {"a directory of one user that others may read", 0755, S_IRGRP, S_IROTH},
      {"a private directory", 0700, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Path(std::to_string(c.dir_mode));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.dir_mode), 0);
    MakeTable(dir);
    for (const char* name : {"t.dbf", "t.dbt", "t.MDX", "t.@S@"}) {
      SCOPED_TRACE(name);
      const mode_t mode = ModeOf(dir + "/" + name);
      EXPECT_EQ(mode & S_IRWXU, static_cast<mode_t>(S_IRUSR | S_IWUSR));
      EXPECT_EQ(mode & S_IRWXG, c.group_bits);
      EXPECT_EQ(mode & S_IRWXO, c.other_bits);
    }
    dbf::CloseAll();
  }
}

TEST_F(ShareModeTest, APrintsOrderLivesInAPrivateDirectoryAndGoesWithIt) {
  TempDir temp;
  const TempDirVariable tmpdir(temp.path());
  const std::string data = Path("data");
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(data.c_str(), 02770), 0);
  MakeTable(data);
  dbf::CloseAll();
  const std::vector<std::string> data_before = Entries(data);
  {
    ASSERT_TRUE(dbf::USE(data + "/t.dbf"));
    const index::PrivateIndexFile first(data + "/");
    const index::PrivateIndexFile second(data + "/");
    ASSERT_FALSE(first.Name().empty());
    EXPECT_NE(first.Directory(), second.Directory());
    EXPECT_EQ(first.Directory().rfind(temp.path() + "/TZP", 0), 0u) << first.Directory();
    EXPECT_EQ(ModeOf(first.Directory()), 0700u);
    ASSERT_TRUE(index::IndexOnOne("matter", first.Name()));
    EXPECT_EQ(ModeOf(index::IndexFileName(data + "/t.dbf", first.Name())), 0600u);
    dbf::CloseAll();
  }
  EXPECT_TRUE(fs::is_empty(temp.path())) << "left in the temporary directory";
  EXPECT_EQ(Entries(data), data_before);
}

TEST_F(ShareModeTest, WithoutATemporaryDirectoryTheOrderGoesToAUniqueDirectoryInTheDataDirectory) {
  const TempDirVariable tmpdir(Path("no-such-directory"));
  const std::string data = Path("data");
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  MakeTable(data);
  dbf::CloseAll();
  const std::vector<std::string> data_before = Entries(data);
  // Another workstation's order file of the old fixed name is left alone.
  WriteBytes(data + "/Temp.MDX", "another workstation's");
  {
    ASSERT_TRUE(dbf::USE(data + "/t.dbf"));
    const index::PrivateIndexFile first(data + "/");
    const index::PrivateIndexFile second(data + "/");
    EXPECT_EQ(first.Directory().rfind(data + "/TZP", 0), 0u) << first.Directory();
    EXPECT_NE(first.Directory(), second.Directory());
    EXPECT_EQ(ModeOf(first.Directory()), 0700u);
    ASSERT_TRUE(index::IndexOnOne("matter", first.Name()));
    dbf::CloseAll();
  }
  EXPECT_EQ(ReadBytes(data + "/Temp.MDX"), "another workstation's");
  ::unlink((data + "/Temp.MDX").c_str());
  EXPECT_EQ(Entries(data), data_before);
}

TEST_F(ShareModeTest, AFailedOrAHaltedBuildLeavesNoTemporaryFile) {
  TempDir temp;
  const TempDirVariable tmpdir(temp.path());
  MakeTable(dir_.path());
  dbf::CloseAll();
  {
    // A key expression that does not compile.
    ASSERT_TRUE(dbf::USE(Path("t.dbf")));
    const index::PrivateIndexFile order(dir_.path());
    EXPECT_THROW(index::IndexOnOne("matter +", order.Name()), dbf::EVelmorError);
    dbf::CloseAll();
  }
  EXPECT_TRUE(fs::is_empty(temp.path()));
  // A process that halts while the order is in use: the application's halt
  // handler closes every work area and ends the process with exit, which
  // unwinds nothing.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dbf::SetRaiseErrors(false);
    dbf::USE(Path("t.dbf"));
    const index::PrivateIndexFile order(dir_.path());
    index::IndexOnOne("matter", order.Name());
    const int status = fs::is_empty(temp.path()) ? 90 : 3;
    dbf::ShutdownEngine();
    std::exit(status);
  }
  int ws = 0;
  ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 3);
  EXPECT_TRUE(fs::is_empty(temp.path())) << "left by a process that ended without unwinding";
}

}  // namespace
}  // namespace mw::testing
