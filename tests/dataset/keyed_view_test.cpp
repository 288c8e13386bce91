// Views keyed to one matter of a table that holds every matter: the walk
// visits only the records holding the key, and must show exactly what the
// plain filter shows, in the same order, also while another workstation
// appends, changes and deletes records.
#include <cstdio>
#include <set>

#include "dataset/keyedrecords.h"
#include "dataset/tzdbf.h"
#include "dbf/engine_fixture.h"
#include "platform/codepage.h"

namespace mw::testing {
namespace {

using dataset::TTzDbf;

class KeyedViewTest : public EngineTest {
 protected:
  std::unique_ptr<TTzDbf> Make(const std::string& name, const std::string& tag = "") {
    auto ds = std::make_unique<TTzDbf>(name);
    ds->DbfFields = {"matter, C, 50, 0", "expense, C, 20, 0", "amt, N, 12, 2"};
    if (!tag.empty()) ds->IndexList = {tag, ""};
    ds->SetDbfFileName(Path("items"));
    ds->SetHideDeletedRecs(true);
    ds->ShowProgress = false;
    return ds;
  }

  static void Add(TTzDbf& ds, const std::string& matter, const std::string& expense) {
    ds.Insert();
    ds.FieldByName("matter")->SetAsString(matter);
    ds.FieldByName("expense")->SetAsString(expense);
    ds.Post();
  }

  static void Filter(TTzDbf& ds, const std::string& matter, bool keyed) {
    auto pass = [matter](TTzDbf& d) { return d.FieldByName("matter")->AsString() == matter; };
    if (keyed) {
      ds.SetFilterToCB(pass, "matter", [matter] { return matter; });
    } else {
      ds.SetFilterToCB(pass);
    }
  }

  // The view forwards, backwards and counted: "a;b;|b;a;|2".
  static std::string View(TTzDbf& ds) {
    std::string out;
    for (ds.First(); !ds.IsEmpty() && !ds.Eof(); ds.Next()) out += ds.FieldByName("expense")->AsString() + ";";
    out += "|";
    for (ds.Last(); !ds.IsEmpty() && !ds.Bof(); ds.Prior()) out += ds.FieldByName("expense")->AsString() + ";";
    return out + "|" + std::to_string(ds.GetFilteredCount());
  }

  // Both views of the matter: the keyed one must equal the plain one.
  void ExpectSameView(const std::string& matter, const std::string& expected) {
    auto keyed = Make("Keyed");
    auto plain = Make("Plain");
    keyed->Open();
    plain->Open();
    Filter(*keyed, matter, true);
    Filter(*plain, matter, false);
    EXPECT_EQ(View(*plain), expected) << "matter [" << matter << "]";
    EXPECT_EQ(View(*keyed), expected) << "matter [" << matter << "]";
  }

  // The table with 60000 records of 83 bytes (over four megabytes, so that
  // its list is read in two halves side by side): Smith's at the record
  // numbers given, Jones's elsewhere, each record's number as its expense.
  void MakeLargeTable(const std::set<uint32_t>& smith) {
    Make("W")->Open();  // the table, empty
    constexpr uint32_t kRecords = 60000;
    // Written as another program would append them: the count follows the file size.
    std::string bytes;
    for (uint32_t n = 1; n <= kRecords; ++n) {
      char line[84];
      std::snprintf(line, sizeof line, " %-50s%-20u%12s", smith.count(n) != 0 ? "Smith" : "Jones", n, "1.00");
      bytes.append(line, 83);
    }
    std::string file = ReadBytes(Path("items.dbf"));
    file.pop_back();  // the end-of-file mark
    WriteBytes(Path("items.dbf"), file + bytes);
  }

  // Writes raw bytes into the matter field of record n (another program).
  void PokeMatter(uint32_t n, const std::string& bytes) {
    std::string file = ReadBytes(Path("items.dbf"));
    const size_t header = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
    const size_t record = static_cast<uint8_t>(file[10]) | static_cast<uint8_t>(file[11]) << 8;
    file.replace(header + (n - 1) * record + 1, bytes.size(), bytes);
    WriteBytes(Path("items.dbf"), file);
  }
};

TEST_F(KeyedViewTest, ShowsWhatThePlainFilterShows) {
  {
    auto w = Make("W");
    w->Open();
    Add(*w, "Smith", "first");
    Add(*w, "smith", "lower");
    Add(*w, " Smith", "blank");
    Add(*w, "Jones", "j1");
    Add(*w, "Smith", "second");
    Add(*w, "Smithers", "longer");
    Add(*w, "M\xFCller", "umlaut");  // ANSI; stored in the OEM code page
    Add(*w, "Smith", "gone");
    w->Delete();
    Add(*w, "", "nobody");
    Add(*w, "Smith", "last");
    Add(*w, "DRL \xA7 236", "section");  // stored in the OEM byte 0x15
    Add(*w, "placeholder", "pilcrow");
  }
  // A control character after the name is not part of the value.
  PokeMatter(10, std::string("Smith\x01", 6));
  // Another program's OEM pilcrow.
  PokeMatter(12, "\x14 3" + std::string(8, ' '));  // over "placeholder"
  const struct {
    const char* matter;
    const char* expected;
  } cases[] = {
      {"Smith", "first;second;last;|last;second;first;|3"},
      {"smith", "lower;|lower;|1"},
      {" Smith", "blank;|blank;|1"},
      {"M\xFCller", "umlaut;|umlaut;|1"},
      {"DRL \xA7 236", "section;|section;|1"},
      {"\xB6 3", "pilcrow;|pilcrow;|1"},
      {"", "nobody;|nobody;|1"},
      {"Smith ", "||0"},  // a value never ends in a blank
      {"Brown", "||0"},
  };
  for (const auto& c : cases) ExpectSameView(c.matter, c.expected);
}

// A large table's list is read in two halves side by side: the records on
// either side of the middle and at both ends must all be in it, in order.
TEST_F(KeyedViewTest, ALargeTableShowsWhatThePlainFilterShows) {
  const std::set<uint32_t> smith = {1, 2, 29999, 30000, 30001, 30002, 45000, 59999, 60000};
  MakeLargeTable(smith);
  std::string forward, backward;
  for (const uint32_t n : smith) forward += std::to_string(n) + ";";
  for (auto it = smith.rbegin(); it != smith.rend(); ++it) backward += std::to_string(*it) + ";";
  ExpectSameView("Smith", forward + "|" + backward + "|" + std::to_string(smith.size()));
}

// The large table's list read afresh, in two halves on two threads, while
// another process appends the matter's records: each count holds at least
// what the one before did, and once the appends are over the keyed view
// shows what the plain filter shows.
TEST_F(KeyedViewTest, ALargeTableReadWhileAnotherProcessAppendsShowsWhatThePlainFilterShows) {
  const std::set<uint32_t> smith = {1, 29999, 30000, 30001, 60000};
  MakeLargeTable(smith);
  auto keyed = Make("Keyed");
  keyed->Open();
  Filter(*keyed, "Smith", true);
  AppendingProcess other(Path("items.dbf"), "Smith");
  ASSERT_TRUE(other.started());
  uint32_t last = static_cast<uint32_t>(smith.size());
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    dataset::KeyedRecords::ForgetAll();  // the whole table read again
    const uint32_t count = keyed->GetFilteredCount();
    EXPECT_GE(count, last);
    last = count;
  }
  ASSERT_EQ(other.Stop(), 0);
  auto plain = Make("Plain");
  plain->Open();
  Filter(*plain, "Smith", false);
  const std::string expected = View(*plain);
  EXPECT_GT(plain->GetFilteredCount(), smith.size()) << "nothing was appended";
  dataset::KeyedRecords::ForgetAll();
  EXPECT_EQ(View(*keyed), expected);
}

TEST_F(KeyedViewTest, SeesWhatAnotherWorkstationWrites) {
  auto other = Make("Other");
  other->Open();
  for (int i = 0; i < 50; ++i) Add(*other, i % 5 == 0 ? "Smith" : "Jones", "r" + std::to_string(i + 1));
  auto view = Make("View");
  view->Open();
  Filter(*view, "Smith", true);
  EXPECT_EQ(View(*view), "r1;r6;r11;r16;r21;r26;r31;r36;r41;r46;|r46;r41;r36;r31;r26;r21;r16;r11;r6;r1;|10");

  Add(*other, "Smith", "new");  // appended after the view looked
  other->Last();
  other->Edit();
  other->FieldByName("matter")->SetAsString("Jones");  // and moved away again
  other->Post();
  Add(*other, "Smith", "newer");
  Filter(*other, "Smith", false);
  other->First();
  other->Delete();  // r1
  other->Edit();
  other->FieldByName("expense")->SetAsString("changed");  // r6
  other->Post();
  EXPECT_EQ(View(*view),
            "changed;r11;r16;r21;r26;r31;r36;r41;r46;newer;|newer;r46;r41;r36;r31;r26;r21;r16;r11;changed;|10");
}

// Counts the writes to semaphore files: a reader registration rewrites the
// record once when it begins and once when it ends.
class SemaphoreWrites : public platform::EnvWrapper {
 public:
  explicit SemaphoreWrites(platform::Env* target) : EnvWrapper(target) {}
  int OpenFile(const std::string& path, platform::Access access, platform::Share share,
               platform::Disposition disposition, std::unique_ptr<platform::File>* out) override {
    const int rc = EnvWrapper::OpenFile(path, access, share, disposition, out);
    if (rc == 0 && path.size() > 4 && path.compare(path.size() - 4, 4, ".@S@") == 0) {
      *out = std::make_unique<Counted>(std::move(*out), &count);
    }
    return rc;
  }
  int count = 0;

 private:
  class Counted : public platform::FileWrapper {
   public:
    Counted(std::unique_ptr<platform::File> file, int* count) : FileWrapper(std::move(file)), count_(count) {}
    int WriteAt(uint64_t off, const void* buf, size_t n) override {
      ++*count_;
      return FileWrapper::WriteAt(off, buf, n);
    }

   private:
    int* count_;
  };
};

// A count walks the view in key order under one reader registration of the
// shared index, not one per step, and sees what another workstation wrote
// before it began.
TEST_F(KeyedViewTest, ACountRegistersOneReaderAndSeesEarlierWrites) {
  SemaphoreWrites writes(&env_);
  platform::SetCurrentEnv(&writes);
  auto other = Make("Other", "BYNAME,F,F,expense");
  other->Open();
  for (int i = 0; i < 40; ++i) Add(*other, i % 4 == 0 ? "Smith" : "Jones", "r" + std::to_string(100 + i));
  auto view = Make("View", "BYNAME,F,F,expense");
  view->Open();
  Filter(*view, "Smith", false);
  EXPECT_EQ(view->GetFilteredCount(), 10u);
  Add(*other, "Smith", "r000");  // first in key order, written after the view looked
  const int before = writes.count;
  EXPECT_EQ(view->GetFilteredCount(), 11u);
  EXPECT_EQ(writes.count - before, 2);  // registered once, left once
  view->First();
  EXPECT_EQ(view->FieldByName("expense")->AsString(), "r000");
  view->Close();
  other->Close();
  platform::SetCurrentEnv(&env_);
}

TEST_F(KeyedViewTest, KeepsTheOrderInForce) {
  // Record-number order through an index, and a key order of its own.
  for (const char* tag : {"RAW,F,F,recno()", "BYNAME,F,F,expense"}) {
    SCOPED_TRACE(tag);
    std::remove(Path("items.dbf").c_str());
    std::remove(Path("items.MDX").c_str());
    dataset::KeyedRecords::ForgetAll();
    auto w = Make("W", tag);
    w->Open();
    for (const char* e : {"c", "a", "d", "b"}) {
      Add(*w, "Smith", e);
      Add(*w, "Jones", e);
    }
    auto view = Make("View", tag);
    view->Open();
    Filter(*view, "Smith", true);
    EXPECT_EQ(View(*view), std::string(tag)[0] == 'R' ? "c;a;d;b;|b;d;a;c;|4" : "a;b;c;d;|d;c;b;a;|4");
  }
}

TEST_F(KeyedViewTest, AnOrderOfItsOwnHoldsOnlyTheView) {
  auto w = Make("W", "RAW,F,F,recno()");
  w->Open();
  for (const char* e : {"rent", "food", "fuel"}) {
    Add(*w, "Jones", e);
    Add(*w, "Smith", e);
  }
  auto view = Make("View", "RAW,F,F,recno()");
  view->Open();
  Filter(*view, "Smith", true);
  ASSERT_TRUE(view->IndexOnOne("expense", Path("Temp")));
  EXPECT_EQ(View(*view), "food;fuel;rent;|rent;fuel;food;|3");
  // Without the filter the order walks only what it holds: the view's records.
  view->SetFilterToCB(nullptr);
  EXPECT_EQ(View(*view), "food;fuel;rent;|rent;fuel;food;|3");

  // Unkeyed, the order holds every record.
  auto all = Make("All", "RAW,F,F,recno()");
  all->Open();
  Filter(*all, "Smith", false);
  ASSERT_TRUE(all->IndexOnOne("expense", Path("Temp2")));
  all->SetFilterToCB(nullptr);
  EXPECT_EQ(all->GetFilteredCount(), 6u);
}

}  // namespace
}  // namespace mw::testing
