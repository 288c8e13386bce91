// Shared tables between work areas and between real processes: what each
// write requires, the lock states, lock geometry, and share modes.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "engine_fixture.h"

namespace mw::testing {
namespace {

// In a child: opens the file in a fresh slot, shared, and tries fn there.
int ChildOpenShared(const std::string& file, const std::function<bool()>& fn) {
  return InChild([&] {
    dbf::SetRaiseErrors(false);
    dbf::SetReportErrors(false);
    dbf::Select(20);
    if (!dbf::USE(file + " ALIAS CHILD")) return 10 + (dbf::ErrorCode() == 32 ? 1 : 0);
    return fn() ? 0 : 1;
  });
}

class SharedTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dbf::CreateDbf(Path("s.dbf"), {{"name", 'C', 10, 0}}));
  }
  void OpenShared(int slot, const std::string& alias) {
    ASSERT_TRUE(dbf::Select(slot));
    ASSERT_TRUE(dbf::USE(Path("s.dbf") + " ALIAS " + alias));
  }
  void AppendLocked(const std::string& name) {
    ASSERT_TRUE(dbf::ALock());
    dbf::ClearRecord();
    SetText("name", name);
    ASSERT_TRUE(dbf::APPEND());
    ASSERT_TRUE(dbf::Unlock());
  }
};

TEST_F(SharedTest, WritesNeedTheirLocks) {
  OpenShared(1, "A");
  dbf::ClearRecord();
  try {
    dbf::APPEND();
    ADD_FAILURE();
  } catch (const dbf::EVelmorError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_NE(std::string(e.what()).find("File must be locked to append: " + Path("s.dbf") + " [APPEND]"),
              std::string::npos);
  }
  AppendLocked("one");
  const std::pair<std::function<bool()>, std::string> writes[] = {
      {dbf::REPLACE, "Record #1 in " + Path("s.dbf") + " [REPLACE]"},
      {dbf::DeleteRec, Path("s.dbf") + " Record not locked [DeleteRec]"},
      {dbf::RecallRec, "Record not locked [RecallRec]"},
  };
  for (const auto& [write, message] : writes) {
    try {
      write();
      ADD_FAILURE() << message;
    } catch (const dbf::EVelmorError& e) {
      EXPECT_EQ(e.code(), 1200);
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
    // The append lock does not let a record be rewritten.
    ASSERT_TRUE(dbf::ALock());
    EXPECT_THROW(write(), dbf::EVelmorError);
    dbf::Unlock();
    ASSERT_TRUE(dbf::RLock());
    EXPECT_TRUE(write());
    dbf::Unlock();
  }
}

TEST_F(SharedTest, LockStates) {
  OpenShared(1, "A");
  AppendLocked("one");
  AppendLocked("two");
  dbf::GO(1);
  ASSERT_TRUE(dbf::RLock());
  ASSERT_TRUE(dbf::RLock());  // already held: no second entry
  EXPECT_EQ(dbf::CurrentTable()->locks.size(), 1u);
  EXPECT_FALSE(dbf::ALock());  // record locks held
  dbf::GO(2);
  ASSERT_TRUE(dbf::RLock());
  EXPECT_EQ(dbf::CurrentTable()->locks.front(), 2u);  // most recent first
  EXPECT_TRUE(dbf::IsLocked(1));
  EXPECT_FALSE(dbf::UnlockRec(7));  // recorded, not reported
  EXPECT_EQ(dbf::ErrorCode(), 220);
  EXPECT_EQ(dbf::LastMessage(), "Record not locked. [UnlockRec(7)]");
  EXPECT_FALSE(dbf::UnlockRec(-4));
  EXPECT_EQ(dbf::LastMessage(), "[UnlockRec(-4)]");
  EXPECT_TRUE(dbf::UnlockRec(-1));  // the oldest: record 1
  EXPECT_FALSE(dbf::IsLocked(1));
  EXPECT_TRUE(dbf::IsLocked(2));
  EXPECT_TRUE(dbf::UnlockRec(-3));
  EXPECT_EQ(dbf::CurrentTable()->lock_state, dbf::LockState::kNone);
  ASSERT_TRUE(dbf::ALock());
  EXPECT_TRUE(dbf::ALock());
  EXPECT_FALSE(dbf::RLock());  // append lock held
  dbf::Unlock();
}

TEST_F(SharedTest, TwoWorkAreasSeeEachOthersAppendsThroughTheFileSize) {
  OpenShared(1, "A");
  OpenShared(2, "B");
  dbf::Select(1);
  for (const char* n : {"x", "y", "z"}) AppendLocked(n);
  std::string bytes = ReadBytes(Path("s.dbf"));
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x03\0\0\0", 4));  // each append writes the count too
  {
    // A writer that died between a record and its count leaves the count
    // behind: the file size still counts every record.
    std::fstream f(Path("s.dbf"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    f.write("\0\0\0\0", 4);
  }
  dbf::Select(2);
  EXPECT_EQ(dbf::RecCount(), 3u);
  dbf::GoBottom();
  EXPECT_EQ(Text("name"), "z         ");
  // B's append lands after A's records; A's lock keeps B out meanwhile.
  dbf::Select(1);
  ASSERT_TRUE(dbf::ALock());
  dbf::Select(2);
  EXPECT_FALSE(dbf::ALock());
  dbf::Select(1);
  dbf::Unlock();
  dbf::Select(2);
  AppendLocked("w");
  EXPECT_EQ(dbf::RecNo(), 4);
  dbf::CloseAll();
  bytes = ReadBytes(Path("s.dbf"));
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(bytes.size(), 32u + 32 + 1 + 4 * 11 + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
}

// A walk learns of another work area's appends when it reaches the last
// record it knew of, with and without a filter in the way.
TEST_F(SharedTest, ForwardStepsReachRecordsAppendedDuringTheWalk) {
  OpenShared(1, "A");
  OpenShared(2, "B");
  dbf::Select(1);
  for (const char* n : {"x", "y"}) AppendLocked(n);
  dbf::Select(2);
  dbf::GoTop();
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 2);
  dbf::Select(1);
  AppendLocked("z");
  dbf::Select(2);
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 3);
  EXPECT_EQ(Text("name"), "z         ");
  dbf::SKIP(1);
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_EQ(dbf::RecNo(), 4);

  // Only "w" passes: from record 1 the step passes every record it knew of
  // and must find the one appended after it stood there.
  dbf::GO(1);
  dbf::Set_Filter_ToCB([](void*, int) { return dbf::FieldBuffer()[2] == 'w'; }, nullptr);
  dbf::Select(1);
  AppendLocked("w");
  dbf::Select(2);
  dbf::SKIP(1);
  EXPECT_FALSE(dbf::dEOF());
  EXPECT_EQ(dbf::RecNo(), 4);
}

// A filtered walk reads the records it passes over a block at a time: it
// must stop on the same records as a record-by-record walk (wherever they
// fall against the blocks, deleted ones hidden), and a record another work
// area rewrites between two steps is read as rewritten.
TEST_F(SharedTest, FilteredWalkReadingAheadStopsOnEveryPassingRecord) {
  OpenShared(1, "A");
  OpenShared(2, "B");
  dbf::Select(1);
  const std::set<int> wanted = {1, 8, 9, 10, 24, 25, 26, 57, 120, 121, 500, 1023, 1999, 2000};
  {
    dbf::BulkWrite bulk;  // one flush, not one per record
    ASSERT_TRUE(dbf::ALock());
    for (int i = 1; i <= 2000; ++i) {
      dbf::ClearRecord();
      SetText("name", wanted.count(i) != 0 || i == 300 ? "w" : "o");
      ASSERT_TRUE(dbf::APPEND());
    }
    ASSERT_TRUE(dbf::Unlock());
    ASSERT_TRUE(bulk.Finish());
  }
  auto rewrite = [this](int n, const char* name) {
    dbf::Select(1);
    ASSERT_TRUE(dbf::GO(n));
    ASSERT_TRUE(dbf::RLock());
    SetText("name", name);
    ASSERT_TRUE(dbf::REPLACE());
    ASSERT_TRUE(dbf::Unlock());
    dbf::Select(2);
  };
  dbf::Select(1);
  ASSERT_TRUE(dbf::GO(300));
  ASSERT_TRUE(dbf::RLock());
  ASSERT_TRUE(dbf::DeleteRec());
  ASSERT_TRUE(dbf::Unlock());

  dbf::Select(2);
  dbf::SetIgnoreDel(true);
  dbf::Set_Filter_ToCB([](void*, int) { return dbf::FieldBuffer()[2] == 'w'; }, nullptr);
  std::vector<int> seen;
  for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) seen.push_back(static_cast<int>(dbf::RecNo()));
  EXPECT_EQ(seen, std::vector<int>(wanted.begin(), wanted.end()));

  // The step to 8 passed records 2..7 and read ahead beyond 8.
  dbf::GoTop();
  dbf::SKIP(1);
  ASSERT_EQ(dbf::RecNo(), 8);
  rewrite(9, "o");
  rewrite(11, "w");
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 10);
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 11);
  EXPECT_EQ(Text("name"), "w         ");
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 24);
}

// A count reads the table in large blocks, a large table on helper threads:
// it must count what a walk from the top stops on, whatever the filter and
// wherever the records fall against the blocks, and a second count must see
// a record another work area appended after the first.
TEST_F(SharedTest, CountAgreesWithTheWalkAndSeesLaterAppends) {
  struct Filter {
    const char* what;
    dbf::FilterCallback callback;  // nullptr: none
    bool on_demand;
    bool hide_deleted;
  };
  const Filter kFilters[] = {
      {"fields on demand, deleted hidden",
       [](void*, int area) {
         dbf::FieldForFilter(area, 1);
         return dbf::FieldBuffer(area)[2] == 'w';
       },
       true, true},
      {"every field decoded, deleted shown", [](void*, int area) { return dbf::FieldBuffer(area)[2] == 'w'; }, false,
       false},
      {"no filter, deleted hidden", nullptr, false, true},
  };
  // The small table is read on the caller's thread, the large one (over
  // four megabytes) with helpers, blocks of 23831 records.
  for (const uint32_t records : {2000u, 420000u}) {
    SCOPED_TRACE(records);
    const std::string file = Path("c" + std::to_string(records) + ".dbf");
    ASSERT_TRUE(dbf::CreateDbf(file, {{"name", 'C', 10, 0}}));
    {
      // Written as another program would append them: the count follows the file size.
      std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::ate);
      std::string bytes;
      for (uint32_t n = 1; n <= records; ++n) {
        const bool wanted = n % 997 == 0 || n == 1 || n == records || n % 23831 == 0 || n % 23831 == 1;
        bytes += n % 13 == 0 ? '*' : ' ';
        bytes += wanted ? "w         " : "o         ";
      }
      out.seekp(-1, std::ios::end);  // over the end-of-file mark
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    for (const int slot : {1, 2}) {
      ASSERT_TRUE(dbf::Select(slot));
      ASSERT_TRUE(dbf::USE(file + " ALIAS " + (slot == 1 ? "A" : "B")));
    }
    for (const Filter& f : kFilters) {
      SCOPED_TRACE(f.what);
      dbf::Select(2);
      dbf::SetIgnoreDel(f.hide_deleted);
      dbf::Set_Filter_ToCB(f.callback, nullptr, f.on_demand);
      std::vector<int64_t> walk;
      for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) walk.push_back(dbf::RecNo());
      ASSERT_GT(walk.size(), 2u);
      for (const size_t i : {size_t{0}, walk.size() / 2, walk.size() - 1}) {
        uint32_t position = 99;
        EXPECT_EQ(dbf::CountVisible(walk[i], &position), walk.size());
        EXPECT_EQ(position, i + 1) << "record " << walk[i];
        EXPECT_TRUE(dbf::dEOF());
      }
      uint32_t position = 99;
      const int64_t hidden = f.hide_deleted ? 13 : 2;  // deleted / not "w"
      if (f.callback != nullptr || f.hide_deleted) {
        EXPECT_EQ(dbf::CountVisible(hidden, &position), walk.size());
        EXPECT_EQ(position, 0u);
      }
      dbf::Select(1);
      AppendLocked("w");
      dbf::Select(2);
      EXPECT_EQ(dbf::CountVisible(), walk.size() + 1);
    }
    for (const int slot : {1, 2}) {
      dbf::Select(slot);
      dbf::USE("");
    }
  }
}

// A count of a large table, read on a helper thread, while another process
// keeps appending: each count holds at least what was there before, never
// goes back, and once the appends are over equals the walk.  The appended
// records are not "w", so the filtered count must not move at all.
TEST_F(SharedTest, ACountWhileAnotherProcessAppendsCountsWholeRecordsOnly) {
  constexpr uint32_t kRecords = 420000;  // 11 bytes each: over four megabytes
  const std::string file = Path("g.dbf");
  ASSERT_TRUE(dbf::CreateDbf(file, {{"name", 'C', 10, 0}}));
  uint32_t wanted = 0;
  {
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::ate);
    std::string bytes;
    for (uint32_t n = 1; n <= kRecords; ++n) {
      const bool w = n % 997 == 0 || n == 1 || n == kRecords;
      wanted += w ? 1 : 0;
      bytes += ' ';
      bytes += w ? "w         " : "o         ";
    }
    out.seekp(-1, std::ios::end);  // over the end-of-file mark
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_TRUE(dbf::Select(1));
  ASSERT_TRUE(dbf::USE(file + " ALIAS A"));
  AppendingProcess other(file, "o");
  ASSERT_TRUE(other.started());
  const auto wanted_only = [](void*, int area) { return dbf::FieldBuffer(area)[2] == 'w'; };
  uint32_t last = kRecords;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    dbf::Set_Filter_ToCB(nullptr, nullptr);
    const uint32_t all = dbf::CountVisible();
    EXPECT_GE(all, last);
    last = all;
    dbf::Set_Filter_ToCB(wanted_only, nullptr);
    EXPECT_EQ(dbf::CountVisible(), wanted);
  }
  ASSERT_EQ(other.Stop(), 0);
  dbf::Set_Filter_ToCB(nullptr, nullptr);
  uint32_t walked = 0;
  for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) ++walked;
  EXPECT_GT(walked, kRecords) << "nothing was appended";
  EXPECT_GE(walked, last);
  EXPECT_EQ(dbf::CountVisible(), walked);
  dbf::Set_Filter_ToCB(wanted_only, nullptr);
  EXPECT_EQ(dbf::CountVisible(), wanted);
}

TEST_F(SharedTest, ExclusiveOpenKeepsOtherProcessesOut) {
  ASSERT_TRUE(dbf::USE(Path("s.dbf") + " EXCLUSIVE"));
  EXPECT_EQ(ChildOpenShared(Path("s.dbf"), [] { return true; }), 11);
  dbf::USE("");
  ASSERT_TRUE(dbf::USE(Path("s.dbf")));
  EXPECT_EQ(ChildOpenShared(Path("s.dbf"), [] { return true; }), 0);
  EXPECT_EQ(InChild([&] {
              dbf::SetRaiseErrors(false);
              dbf::SetReportErrors(false);
              dbf::Select(20);
              return dbf::USE(Path("s.dbf") + " EXCLUSIVE ALIAS C") ? 0 : dbf::ErrorCode();
            }),
            32);
}

TEST_F(SharedTest, RecordLockRangeSeenFromAnotherProcess) {
  // 31 fields: header length 1025; record length 300.
  std::vector<dbf::FieldSpec> fields;
  for (int i = 0; i < 30; ++i) fields.push_back({"f" + std::to_string(i), 'C', 9, 0});
  fields.push_back({"last", 'C', 29, 0});
  ASSERT_TRUE(dbf::CreateDbf(Path("g.dbf"), fields));
  ASSERT_TRUE(dbf::USE(Path("g.dbf")));
  ASSERT_EQ(dbf::CurrentTable()->header_length, 1025u);
  ASSERT_EQ(dbf::CurrentTable()->record_length, 300u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(dbf::ALock());
    dbf::ClearRecord();
    ASSERT_TRUE(dbf::APPEND());
    dbf::Unlock();
  }
  ASSERT_TRUE(dbf::GO(3));
  ASSERT_TRUE(dbf::RLock());
  const uint64_t start = dbf::kLockBase + 1625;
  int probe = InChild([&] {
    std::unique_ptr<platform::File> f;
    if (platform::PosixEnv()->OpenFile(Path("g.dbf"), platform::Access::kReadWrite, platform::Share::kDenyNone,
                                       platform::Disposition::kOpenExisting, &f) != 0) {
      return 50;
    }
    int bits = 0;
    if (f->LockRange(start - 1, 1) == 0) bits |= 1;        // the byte before: free
    if (f->LockRange(start, 1) == 33) bits |= 2;           // first byte: held
    if (f->LockRange(start + 299, 1) == 33) bits |= 4;     // last byte: held
    if (f->LockRange(start + 300, 1) == 0) bits |= 8;      // the byte after: free
    if (f->LockRange(dbf::kAppendLockOffset, 1) == 0) bits |= 16;
    return bits;
  });
  EXPECT_EQ(probe, 31);
  // Another workstation's RLock of the same record fails at once; another record is free.
  EXPECT_EQ(ChildOpenShared(Path("g.dbf"), [] { return dbf::GO(3) && dbf::RLock(); }), 1);
  EXPECT_EQ(ChildOpenShared(Path("g.dbf"), [] { return dbf::GO(2) && dbf::RLock(); }), 0);
  dbf::Unlock();
  EXPECT_EQ(ChildOpenShared(Path("g.dbf"), [] { return dbf::GO(3) && dbf::RLock(); }), 0);
  ASSERT_TRUE(dbf::ALock());
  EXPECT_EQ(ChildOpenShared(Path("g.dbf"), [] { return dbf::ALock(); }), 1);
}

TEST_F(SharedTest, NetworkLockingOffOpensExclusivelyAndKeepsBookkeeping) {
  dbf::CurrentLockSettings().network_locking = false;
  OpenShared(1, "A");
  EXPECT_TRUE(dbf::CurrentTable()->exclusive);
  dbf::ClearRecord();
  EXPECT_TRUE(dbf::APPEND());  // no lock needed
  EXPECT_TRUE(dbf::RLock());
  EXPECT_TRUE(dbf::IsLocked(1));
  EXPECT_EQ(ChildOpenShared(Path("s.dbf"), [] { return true; }), 11);
}

TEST_F(SharedTest, RetryCallbackDecidesAfterTheLastAttempt) {
  OpenShared(1, "A");
  OpenShared(2, "B");
  dbf::Select(1);
  ASSERT_TRUE(dbf::ALock());
  dbf::Select(2);
  int asked = 0;
  dbf::CurrentLockSettings().retry_count = 2;
  dbf::CurrentLockSettings().retry_callback = [&] {
    ++asked;
    if (asked == 2) {  // the other workstation finishes its append meanwhile
      dbf::Select(1);
      dbf::Unlock();
      dbf::Select(2);
    }
    return asked < 3;
  };
  EXPECT_TRUE(dbf::ALock());
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace mw::testing
