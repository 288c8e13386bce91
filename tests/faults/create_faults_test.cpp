// The screens create a missing table (and its memo file and production
// index) the first time they open it.  A write that fails while doing so
// must not leave files that keep the table from ever opening: the next
// open creates it again.
#include <filesystem>

#include "dataset/tzdbf.h"
#include "faults/fault_fixture.h"
#include "tools/tool_runner.h"

namespace mw::testing {
namespace {

class CreateFaultTest : public FaultTest, public ::testing::WithParamInterface<FaultKind> {
 protected:
  // Opens the new table as a screen does, creating what is missing.
  void OpenNew(dataset::TTzDbf& t) const {
    t.SetDbfFileName(Path("fresh.dbf"));
    t.DbfFields = {"matter,C,50,0", "amount,N,12,2", "notes,M,10,0"};
    t.IndexList = IndexLines();
    t.Open();
  }
};

TEST_P(CreateFaultTest, NextOpenCreatesAgain) {
  const FaultKind kind = GetParam();
  uint64_t total = 0;
  for (uint64_t n = 0; n == 0 || n <= total; ++n) {
    SCOPED_TRACE(std::string(kind.name) + ": call " + std::to_string(n) + " of " + std::to_string(total) + " fails");
    for (const char* f : {"fresh.dbf", "fresh.dbt", "fresh.MDX", "fresh.@S@"}) std::filesystem::remove(Path(f));
    fault_.Arm(n, kind.mode, kind.code, "fresh", FaultEnv::kAll, kind.torn);
    platform::SetCurrentEnv(&fault_);
    // "Could not create" is the screen's message box.
    dataset::MessageSink sink = dataset::SetMessageSink([](const std::string&) {});
    try {
      dataset::TTzDbf t;
      OpenNew(t);
      t.Close();
    } catch (const dbf::EVelmorError&) {
    } catch (const dataset::EDatasetError&) {
    }
    dataset::SetMessageSink(std::move(sink));
    {
      dbf::QuietErrors quiet;
      dbf::CloseAll();
    }
    platform::SetCurrentEnv(&env_);
    dbf::ResetErrorState();
    dbf::SetRaiseErrors(true);
    if (n == 0) total = fault_.calls();
    if (n > 0 && fault_.failures() == 0) continue;

    try {
      dataset::TTzDbf t;
      OpenNew(t);
      t.Insert();
      t.FieldByName("matter")->SetAsString("Client after the failure");
      t.FieldByName("notes")->SetAsString("notes after the failure");
      t.Post();
      EXPECT_EQ(t.RecordCount(), 1u);
      t.Close();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the table does not open after a failed creation (" << fault_.first_failure()
                    << "): " << e.what();
    }
    const ToolResult check = RunTool({"check", Path("fresh.dbf")});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    if (HasFailure()) break;
  }
  EXPECT_GT(total, 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, CreateFaultTest, ::testing::ValuesIn(kFaultKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mw::testing
