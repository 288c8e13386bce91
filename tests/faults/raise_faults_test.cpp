// Callers that switch raising on (tests, tools) must get every failed write
// as an EVelmorError, also those made while a write or a close winds up:
// the index header after a post, the anchors and header at close.
#include "faults/fault_fixture.h"
#include "index/index_build.h"

namespace mw::testing {
namespace {

class RaiseFaultTest : public FaultTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RaiseFaultTest, EveryFailedWriteRaises) {
  const bool exclusive = GetParam();
  uint64_t total = 0;
  for (uint64_t n = 0; n == 0 || n <= total; ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(total) + " fails");
    RestoreSeed();
    fault_.Arm(n, FaultEnv::Mode::kOnce, platform::kDeviceWriteFault);
    platform::SetCurrentEnv(&fault_);
    bool raised = false;
    try {
      OpenTable(exclusive);
      SetRecord(MatterOf(7) + " again", 808);
      if (!exclusive) Must(dbf::ALock());
      Must(dbf::APPEND());
      dbf::Unlock();
      dbf::CloseAll();
    } catch (const dbf::EVelmorError& e) {
      raised = true;
      EXPECT_EQ(e.code(), platform::kDeviceWriteFault) << e.what();
    }
    // Leaving a read registration and logging out happen in destructors,
    // which cannot raise: a failed semaphore write there is recorded, and
    // what it owes the record is settled by the next update (see
    // SemaphoreFaultTest).
    const bool in_destructor = fault_.first_failure().find(".@S@") != std::string::npos;
    {
      dbf::QuietErrors quiet;
      dbf::CloseAll();
    }
    platform::SetCurrentEnv(&env_);
    dbf::ResetErrorState();
    dbf::SetRaiseErrors(true);
    if (n == 0) {
      total = fault_.calls();
      EXPECT_FALSE(raised);
    } else {
      EXPECT_TRUE(raised || in_destructor) << "failed: " << fault_.first_failure();
    }
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, RaiseFaultTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "exclusive" : "shared"); });

}  // namespace
}  // namespace mw::testing
