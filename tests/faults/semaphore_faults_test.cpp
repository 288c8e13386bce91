// A failed write of the semaphore record must not leave a reader or a
// writer's mark behind for the other workstations that stay logged in:
// they would wait for it and fail on every post until everyone logs off.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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


// The same failures, but the failing workstation stops as the tool and the
// application do on an engine error: its halt logs out of every semaphore
// file and closes every work area, then the process ends.  The halt comes
// from inside the protocol (a reader counted, the region or the writer's
// mark held); the cleanup must neither wait on itself nor halt again, and
// the workstation that stays logged in posts at once.
TEST_F(SemaphoreFaultTest, StoppingOnAFailureInsideTheProtocolLeavesNothing) {
  uint64_t total = 0;
  {
    // Counted as the failing workstation will work: the other one logged in.
    RestoreSeed();
    ASSERT_TRUE(dbf::Select(1));
    OpenTable();
    ASSERT_TRUE(dbf::Select(2));
    fault_.Arm(0, FaultEnv::Mode::kOnce, platform::kDeviceWriteFault, ".@s@");
    platform::SetCurrentEnv(&fault_);
    Work();
    dbf::Select(2);
    dbf::USE("");
    platform::SetCurrentEnv(&env_);
    total = fault_.calls();
    dbf::CloseAll();
  }
  ASSERT_GT(total, 0u);
  for (uint64_t n = 1; n <= total; ++n) {
    SCOPED_TRACE("semaphore write " + std::to_string(n) + " of " + std::to_string(total) + " fails");
    RestoreSeed();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char byte = 0;
      if (::read(go[0], &byte, 1) != 1) ::_exit(90);
      dbf::SetRaiseErrors(false);
      dbf::SetReportErrors(true);
      dbf::SetHaltHandler([](uint16_t code, const std::string&) {
        index::LogOutOfAllSemaphores();
        dbf::ShutdownEngine();
        ::_exit(dbf::ExitStatusFor(code));
      });
      fault_.Arm(n, FaultEnv::Mode::kOnce, platform::kDeviceWriteFault, ".@s@");
      platform::SetCurrentEnv(&fault_);
      try {
        dbf::Select(2);
        Work();
        dbf::CloseAll();
      } catch (...) {
      }
      ::_exit(91);  // the failure did not halt
    }
    ::close(go[0]);
    // The other workstation logs in before the failing one starts.
    ASSERT_TRUE(dbf::Select(1));
    OpenTable();
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    int ws = 0;
    bool ended = false;
    for (int waited_ms = 0; waited_ms < 30000 && !ended; waited_ms += 10) {
      ended = ::waitpid(pid, &ws, WNOHANG) == pid;
      if (!ended) ::usleep(10000);
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &ws, 0);
      ADD_FAILURE() << "the stopping workstation hangs";
      break;
    }
    ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
    EXPECT_EQ(WEXITSTATUS(ws), platform::kDeviceWriteFault);

    index::SemaphoreRecord r;
    ASSERT_TRUE(index::ReadSemaphoreFile(index::SemaphoreFileName(Table()), &r));
    EXPECT_EQ(r.readers, 0);
    EXPECT_EQ(r.users, 1) << "only the workstation that stays";
    try {
      ASSERT_TRUE(dbf::ALock());
      SetRecord("Client of the other workstation", 43);
      EXPECT_TRUE(dbf::APPEND());
      dbf::Unlock();
    } catch (const dbf::EVelmorError& e) {
      ADD_FAILURE() << "the other workstation cannot post: " << e.what();
    }
    dbf::CloseAll();
    EXPECT_EQ(CompareTags(), "");
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace mw::testing
