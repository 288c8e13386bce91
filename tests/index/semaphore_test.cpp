// Sharing an index between work areas and between real processes: the
// semaphore file, registrations, the writer's wait, the change counter.

#include "order_fixture.h"

namespace mw::testing {
namespace {

using index::SemaphoreRecord;

class SemaphoreTest : public OrderTest {
 protected:
  // s.dbf with NAME (C 20), N (N 6) and ID (C 12, unique), indexed; closed.
  void Build(int records = 0) {
    CreateTable("s.dbf", {{"name", 'C', 20, 0}, {"n", 'N', 6, 0}, {"id", 'C', 12, 0}});
    for (int i = 0; i < records; ++i) {
      dbf::ClearRecord();
      SetText("name", "name" + std::to_string(i % 7));
      SetNumber("n", i);
      SetText("id", "base" + std::to_string(i));
      ASSERT_TRUE(dbf::APPEND());
    }
    ASSERT_TRUE(index::MakeIndex({Tag("NAME", "name"), Tag("N", "n"), Tag("ID", "id", {}, false, true)}));
    dbf::USE("");
  }
  void OpenShared(int slot) {
    ASSERT_TRUE(dbf::Select(slot));
    ASSERT_TRUE(dbf::USE(Path("s.dbf") + " ALIAS S" + std::to_string(slot)));
    ASSERT_TRUE(index::SetIndexTo());
  }
  SemaphoreRecord Record() {
    SemaphoreRecord r;
    EXPECT_TRUE(index::ReadSemaphoreFile(Path("s.@S@"), &r));
    return r;
  }
  static void AppendShared(const std::string& name, int n, const std::string& id) {
    ASSERT_TRUE(dbf::ALock());
    dbf::ClearRecord();
    SetText("name", name);
    SetNumber("n", n);
    SetText("id", id);
    ASSERT_TRUE(dbf::APPEND());
    ASSERT_TRUE(dbf::Unlock());
  }
};

TEST_F(SemaphoreTest, FileLivesWhileSharedUsersHaveTheIndexOpen) {
  Build(3);
  ASSERT_TRUE(dbf::USE(Path("s.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(index::SetIndexTo());
  Walk();
  EXPECT_FALSE(platform::PosixEnv()->FileExists(Path("s.@S@")));
  dbf::USE("");
  OpenShared(1);
  SemaphoreRecord r = Record();
  EXPECT_EQ(r.users, 1);
  EXPECT_EQ(r.readers, 0);
  OpenShared(2);
  EXPECT_EQ(Record().users, 2);
  // A write raises the change counter; the other work area takes the
  // change in on its next step and sees the record in key order.
  dbf::Select(1);
  AppendShared("aaa", 100, "x1");
  r = Record();
  EXPECT_EQ(r.counter, 1);
  EXPECT_EQ(r.readers, 0);
  dbf::Select(2);
  EXPECT_EQ(Walk().front(), 4u);
  AppendShared("zzz", 101, "x2");
  dbf::Select(1);
  EXPECT_EQ(Walk().back(), 5u);
  ExpectAllSound();
  EXPECT_EQ(Record().counter, 2);
  dbf::Select(2);
  dbf::USE("");
  EXPECT_EQ(Record().users, 1);
  dbf::Select(1);
  dbf::USE("");
  EXPECT_FALSE(platform::PosixEnv()->FileExists(Path("s.@S@")));
}

TEST_F(SemaphoreTest, RegistrationsCountAndRefuseUnbalancedLeaving) {
  Build(2);
  OpenShared(1);
  ASSERT_TRUE(index::SetReadSemaphoreProc(1, true));
  ASSERT_TRUE(index::SetReadSemaphoreProc(1, true));
  EXPECT_EQ(Record().readers, 1);
  ASSERT_TRUE(index::SetReadSemaphoreProc(1, false));
  ASSERT_TRUE(index::SetReadSemaphoreProc(1, false));
  EXPECT_EQ(Record().readers, 0);
  struct Refusal {
    std::function<bool()> call;
    std::string text;
  };
  const Refusal refusals[] = {
      {[] { return index::SetReadSemaphoreProc(1, false); }, "Non-symmetrical Lock-Unlock [SetReadSemaphoreProc]"},
      {[] { return index::SetLockSemaphoreProc(1, false); }, "Non-symmetrical Lock-Unlock [SetLockSemaphoreProc]"},
      {[] { return index::HandleSemaphore(1, index::SemaphoreAction::kDecRead); },
       "Unbalanced IncRead/DecRead for semaphore file: " + Path("s.@S@") + " DECREAD"},
      {[] { return index::HandleSemaphore(1, index::SemaphoreAction::kUnlockSemaphore); },
       "Unbalanced Lock/Unlock for semaphore file: " + Path("s.@S@") + " UNLOCKSEMAPHORE"},
      {[] { return index::HandleSemaphore(35, index::SemaphoreAction::kIncRead); },
       "Work area [35 ] out of range. [HandleSemafore]"},
  };
  for (const Refusal& r : refusals) {
    std::string message;
    EXPECT_EQ(CodeOf(r.call, &message), 254) << r.text;
    EXPECT_NE(message.find(r.text), std::string::npos) << message;
  }
  // Semaphore errors are reported even with reporting switched off.
  dbf::QuietErrors quiet;
  EXPECT_EQ(CodeOf([] { return index::SetReadSemaphoreProc(1, false); }), 254);
}

TEST_F(SemaphoreTest, StaleReaderMakesAWriterWaitAndGiveUp) {
  Build(1);
  // A process that ended without leaving its read: a file dated today
  // with one user and one reader.
  WriteBytes(Path("s.@S@"), std::string("\x01\x01\x05\x00", 4));
  env_.today = platform::PosixEnv()->Today();
  index::CurrentSemaphoreSettings().wait_limit_seconds = 1;
  OpenShared(1);
  EXPECT_EQ(Record().users, 2);
  ASSERT_TRUE(dbf::ALock());
  dbf::ClearRecord();
  SetText("name", "late");
  // The writer's wait runs on the virtual clock: the full second, in no
  // real time.
  env_.UseVirtualClock();
  const uint64_t start = env_.VirtualMs();
  std::string message;
  EXPECT_EQ(CodeOf([] { return dbf::APPEND(); }, &message), 1202);
  EXPECT_GE(env_.VirtualMs() - start, 1000u);
  const std::string file = Path("s.@S@");
  EXPECT_NE(message.find("1 second timeout, cannot read: " + file + "\r\n" +
                         "Possible cause: Other user's program has terminated abnormally.\r\n" +
                         "Cure: Log all users of this application off the network,\r\nthen delete " + file),
            std::string::npos)
      << message;
  dbf::Unlock();
  // Nothing was written.
  EXPECT_EQ(dbf::RecCount(), 1u);
  dbf::USE("");
  EXPECT_EQ(Record().users, 1);
}

// Three processes append and rewrite records of one table at once; each
// then sees every record of the others in key order, and the index is
// sound afterwards.
TEST_F(SemaphoreTest, ThreeProcessesWriteAtOnce) {
  Build(20);
  constexpr int kProcesses = 3;
  constexpr int kAppends = 40;
  constexpr uint32_t kTotal = 20 + kProcesses * kAppends;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 99;
      try {
        dbf::SetRaiseErrors(false);
        code = [&]() -> int {
          dbf::Select(10 + p);
          if (!dbf::USE(Path("s.dbf") + " ALIAS P" + std::to_string(p)) || !index::SetIndexTo()) return 2;
          for (int i = 0; i < kAppends; ++i) {
            while (!dbf::ALock()) ::usleep(200);
            dbf::ClearRecord();
            SetText("name", "p" + std::to_string(p) + "-" + std::to_string((i * 7) % 13));
            SetNumber("n", 1000 * p + i);
            SetText("id", "p" + std::to_string(p) + "." + std::to_string(i));
            if (!dbf::APPEND()) return 3;
            dbf::Unlock();
            if (i % 3 == 2) {
              // Rewrite one of our own earlier records, found by its id.
              if (!index::SetOrderToTag("ID") || !index::FindExact("p" + std::to_string(p) + "." + std::to_string(i / 2)))
                return 4;
              while (!dbf::RLock()) ::usleep(200);
              dbf::SKIP(0);
              SetText("name", "q" + std::to_string(p) + "-" + std::to_string(i));
              if (!dbf::REPLACE()) return 5;
              dbf::Unlock();
              if (!index::SetOrderToTag("NAME")) return 6;
            }
          }
          // Wait for the others, then walk: every record, keys in order.
          for (int wait = 0; dbf::RecCount() < kTotal; ++wait) {
            if (wait > 3000) return 7;
            ::usleep(10000);
          }
          std::string previous;
          uint32_t seen = 0;
          bool others[kProcesses] = {};
          for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) {
            const std::string name = Text("name");
            if (name < previous) return 8;
            previous = name;
            ++seen;
            if ((name[0] == 'p' || name[0] == 'q') && name[1] >= '0' && name[1] < '0' + kProcesses) {
              others[name[1] - '0'] = true;
            }
          }
          if (seen != kTotal) return 9;
          for (int q = 0; q < kProcesses; ++q) {
            if (!others[q]) return 10;
          }
          return 0;
        }();
      } catch (...) {
        code = 98;
      }
      dbf::CloseAll();
      ::_exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_FALSE(platform::PosixEnv()->FileExists(Path("s.@S@")));
  ASSERT_TRUE(dbf::USE(Path("s.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(index::SetIndexTo());
  EXPECT_EQ(dbf::RecCount(), kTotal);
  ExpectAllSound("after three processes");
}

TEST_F(SemaphoreTest, AnotherProcessesAppendIsSeenOnTheNextStep) {
  Build(5);
  OpenShared(1);
  EXPECT_EQ(Walk().size(), 5u);
  dbf::GoTop();
  const int code = InChild([&] {
    dbf::SetRaiseErrors(false);
    dbf::Select(20);
    if (!dbf::USE(Path("s.dbf") + " ALIAS CHILD") || !index::SetIndexTo()) return 2;
    if (!dbf::ALock()) return 3;
    dbf::ClearRecord();
    SetText("name", "aaa");
    SetText("id", "child");
    if (!dbf::APPEND()) return 4;
    dbf::Unlock();
    dbf::USE("");
    return 0;
  });
  ASSERT_EQ(code, 0);
  dbf::SKIP(1);
  dbf::SKIP(-1);
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 6);  // the child's record is now the first key
  EXPECT_EQ(Walk().size(), 6u);
  ExpectAllSound();
}

}  // namespace
}  // namespace mw::testing
