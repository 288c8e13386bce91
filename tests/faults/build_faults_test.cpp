// A build of the production index that fails half way (a page, a tag
// header, the file header) must not leave a file that opens as if it held
// every tag.
#include "faults/fault_fixture.h"
#include "index/index_build.h"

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

INSTANTIATE_TEST_SUITE_P(Faults, BuildFaultTest, ::testing::ValuesIn(kFaultKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mw::testing
