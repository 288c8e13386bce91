// A failed write of the semaphore record must not leave a reader or a
// writer's mark behind for the other workstations that stay logged in:
// they would wait for it and fail on every post until everyone logs off.
#include "faults/fault_fixture.h"
#include "index/index_build.h"
#include "index/semaphore.h"

namespace mw::testing {
namespace {

class SemaphoreFaultTest : public FaultTest {
 protected:
  // Another user's work: a rewrite and an append on the shared table.
  void Work() {
    Must(dbf::USE(Table() + " ALIAS FAILING"));
    Must(index::SetIndexTo());
    Must(dbf::GO(8));
    Must(dbf::RLock());
    SetNumber("amount", 555);
    Must(dbf::REPLACE());
    dbf::Unlock();
    SetRecord("Client of the failing workstation", 42);
    Must(dbf::ALock());
    Must(dbf::APPEND());
    dbf::Unlock();
  }
};

TEST_F(SemaphoreFaultTest, FailedUpdateLeavesNothingForOtherUsers) {
  uint64_t total = 0;
  for (uint64_t n = 0; n == 0 || n <= total; ++n) {
    SCOPED_TRACE("semaphore write " + std::to_string(n) + " of " + std::to_string(total) + " fails");
    RestoreSeed();
    // The other workstation stays logged in throughout.
    ASSERT_TRUE(dbf::Select(1));
    OpenTable();
    ASSERT_TRUE(dbf::Select(2));
    fault_.Arm(n, FaultEnv::Mode::kOnce, platform::kDeviceWriteFault, ".@s@");
    platform::SetCurrentEnv(&fault_);
    try {
      Work();
    } catch (const dbf::EVelmorError&) {
    } catch (const Stopped&) {
    }
    {
      dbf::QuietErrors quiet;
      dbf::Select(2);
      dbf::USE("");
    }
    platform::SetCurrentEnv(&env_);
    dbf::ResetErrorState();
    dbf::SetRaiseErrors(true);
    if (n == 0) total = fault_.calls();

    try {
      ASSERT_TRUE(dbf::Select(1));
      ASSERT_TRUE(dbf::ALock());
      SetRecord("Client of the other workstation", 43);
      EXPECT_TRUE(dbf::APPEND());
      dbf::Unlock();
    } catch (const dbf::EVelmorError& e) {
      ADD_FAILURE() << "the other workstation cannot post: " << e.what();
    }
    index::SemaphoreRecord r;
    ASSERT_TRUE(index::ReadSemaphoreFile(index::SemaphoreFileName(Table()), &r));
    // A user count left one too high only keeps the file until tomorrow.
    EXPECT_EQ(r.readers, 0);
    dbf::CloseAll();
    EXPECT_EQ(CompareTags(), "");
    if (HasFailure()) break;
  }
  EXPECT_GT(total, 0u);
}

}  // namespace
}  // namespace mw::testing
