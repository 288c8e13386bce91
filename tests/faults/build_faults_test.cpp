// A build of the production index that fails half way (a page, a tag
// header, the file header) must not leave a file that opens as if it held
// every tag.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "faults/fault_fixture.h"
#include "index/index_build.h"
#include "index/index_build_sort.h"

namespace mw::testing {
namespace {

class BuildFaultTest : public FaultTest, public ::testing::WithParamInterface<FaultKind> {};

TEST_P(BuildFaultTest, Reindex) {
  ForEveryFailure(GetParam(), [this] {
    OpenTable();
    Must(index::Reindex());
    dbf::CloseAll();
  });
}

// Sorting in runs of 16 keys sends them through a temporary file; a failed
// write there ends the build, and the file goes with it.
TEST_P(BuildFaultTest, ReindexSortingThroughTemporaryFile) {
  TempDir temp;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  const size_t limit = index::SetSortRunLimit(16);
  Expect expect;
  expect.pattern = "tzp";
  ForEveryFailure(
      GetParam(),
      [this] {
        OpenTable();
        Must(index::Reindex());
        dbf::CloseAll();
      },
      expect);
  index::SetSortRunLimit(limit);
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "a temporary sort file was left behind";
}

// A rebuild that halts (the process ends at once, nothing unwinds) at any
// write of the new index, the sort's temporary file in use or not, leaves
// no temporary file behind.
TEST_F(FaultTest, AHaltedSortLeavesNoTemporaryFile) {
  TempDir temp;
  const auto rebuild_failing = [&](uint64_t nth) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    index::SetSortRunLimit(16);
    dbf::SetRaiseErrors(false);
    dbf::SetHaltHandler([](uint16_t, const std::string&) { ::_exit(7); });
    fault_.Arm(nth, FaultEnv::Mode::kOnce, platform::kDeviceWriteFault, "clients.mdx");
    platform::SetCurrentEnv(&fault_);
    OpenTable();
    index::Reindex();
    ::_exit(nth == 0 ? static_cast<int>(std::min<uint64_t>(fault_.calls(), 250)) : 8);
  };
  int ws = 0;
  const pid_t counting = rebuild_failing(0);
  ASSERT_EQ(::waitpid(counting, &ws, 0), counting);
  ASSERT_TRUE(WIFEXITED(ws));
  const int writes = WEXITSTATUS(ws);
  ASSERT_GT(writes, 2);
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " fails");
    RestoreSeed();
    const pid_t pid = rebuild_failing(static_cast<uint64_t>(n));
    ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 7);
    ASSERT_TRUE(std::filesystem::is_empty(temp.path())) << "a temporary sort file was left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BuildFaultTest, ::testing::ValuesIn(kFaultKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mw::testing
