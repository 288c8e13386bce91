// A build of the production index that fails half way (a page, a tag
// header, the file header) must not leave a file that opens as if it held
// every tag.
#include <stdlib.h>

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

INSTANTIATE_TEST_SUITE_P(Faults, BuildFaultTest, ::testing::ValuesIn(kFaultKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mw::testing
