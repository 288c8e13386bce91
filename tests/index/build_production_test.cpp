// The table-opening decision: use, build or rebuild the production index
// (CreateIndex, the production mark, semaphore files, the build events), and
// the dataset component's part in it.
#include "dataset/tzdbf.h"
#include "mdx_fixture.h"
#include "platform/codepage.h"

namespace mw::testing {
namespace {

using index::CreateIndexMode;

class ProductionTest : public MdxTest {
 protected:
  void SetUp() override {
    MdxTest::SetUp();
    CreateTable("t.dbf", {{"name", 'C', 10, 0}});
    AppendRows({{"b"}, {"a"}});
  }

  // Runs the decision with these settings and records the events.
  void Decide(const std::vector<std::string>& list, CreateIndexMode mode, bool can_make = true) {
    index::ProductionIndexOptions o;
    o.index_list = list;
    o.mode = mode;
    o.before_make = [this, can_make](const std::string& file, bool& may) {
      events_.push_back("before " + file);
      may = can_make;
    };
    o.after_make = [this](const std::string& file) { events_.push_back("after " + file); };
    o.progress_begin = [this](const std::string& caption) { events_.push_back(caption); };
    o.progress_step = [this] { ++steps_; };
    o.progress_end = [this] { events_.push_back("end"); };
    index::OpenProductionIndex(o);
  }
  // The tag lines of the open index, empty without one.
  static std::vector<std::string> Open() { return index::IndexAreaOf() ? index::TagLines() : std::vector<std::string>{}; }
  bool Built() const { return !events_.empty(); }
  std::string Mdx() const { return Path("t.MDX"); }

  std::vector<std::string> events_;
  int steps_ = 0;
  const std::vector<std::string> old_ = {"OLD,F,F,name", ""};
  const std::vector<std::string> new_ = {"NEW,F,F,name", ""};
};

TEST_F(ProductionTest, BuildingAMissingIndex) {
  EXPECT_FALSE(index::ProductionMark());
  Decide({"MYKEY,F,T,name", ""}, CreateIndexMode::kNotFound);
  EXPECT_EQ(events_, (std::vector<std::string>{"before " + Mdx(), "Indexing " + Mdx() + "...", "end", "after " + Mdx()}));
  EXPECT_EQ(steps_, 100);
  EXPECT_EQ(Open(), (std::vector<std::string>{"MYKEY,F,T,NAME", ""}));
  EXPECT_TRUE(index::ProductionMark());
  EXPECT_EQ(ReadBytes(Path("t.dbf"))[28], 1);
  EXPECT_EQ(Order("MYKEY"), (std::vector<uint32_t>{2, 1}));
}

TEST_F(ProductionTest, RefusingTheBuildClearsTheMark) {
  ASSERT_TRUE(index::SetProductionMark(true));
  Decide(new_, CreateIndexMode::kNotFound, false);
  EXPECT_EQ(events_, (std::vector<std::string>{"before " + Mdx()}));
  EXPECT_FALSE(index::ProductionMark());
  EXPECT_EQ(ReadBytes(Path("t.dbf"))[28], 0);
  EXPECT_FALSE(platform::CurrentEnv()->FileExists(Mdx()));
  EXPECT_TRUE(Open().empty());
}

TEST_F(ProductionTest, WithoutIndexListTheMarkDecides) {
  Decide({}, CreateIndexMode::kAlways);
  EXPECT_TRUE(Open().empty());
  ASSERT_TRUE(index::BuildIndexFromLines(old_));
  index::CloseIndexes();
  Decide({}, CreateIndexMode::kAlways);
  EXPECT_EQ(Open(), (std::vector<std::string>{"OLD,F,F,NAME", ""}));
  EXPECT_FALSE(Built());
  // A mark without its file: no index, the code left behind, nothing raised.
  index::CloseIndexes();
  ASSERT_EQ(platform::CurrentEnv()->DeleteFile(Mdx()), 0);
  Decide({}, CreateIndexMode::kNotFound);
  EXPECT_TRUE(Open().empty());
  EXPECT_EQ(dbf::ErrorCode(), 2);
}

TEST_F(ProductionTest, CreateIndexSettingsWithAnExistingFile) {
  struct Case {
    CreateIndexMode mode;
    std::vector<std::string> list;
    bool rebuilt;
  };
  const Case cases[] = {
      {CreateIndexMode::kNotFound, new_, false},
      {CreateIndexMode::kAlways, old_, true},
      {CreateIndexMode::kVerifyHeader, new_, true},
      {CreateIndexMode::kVerifyHeader, {"old,f,F,NAME ", ""}, false},
      {CreateIndexMode::kVerifyHeader, {"OLD,F,F,name", "", "NEW,F,F,name", ""}, true},
      {CreateIndexMode::kNever, new_, false},
  };
  for (const Case& c : cases) {
    index::CloseIndexes();
    ASSERT_TRUE(index::MakeIndex(index::ParseIndexList(old_)));
    events_.clear();
    Decide(c.list, c.mode);
    EXPECT_EQ(Built(), c.rebuilt) << static_cast<int>(c.mode) << " " << c.list[0];
    std::vector<std::string> expected;
    for (const auto& d : index::ParseIndexList(c.rebuilt ? c.list : old_)) index::AppendTagLines(d, &expected);
    std::vector<std::string> open = Open();
    for (auto& line : open) line = platform::AnsiUpper(line);
    for (auto& line : expected) line = platform::AnsiUpper(line);
    EXPECT_EQ(open, expected) << static_cast<int>(c.mode) << " " << c.list[0];
  }
}

TEST_F(ProductionTest, NeverBuildsNorCreates) {
  Decide(new_, CreateIndexMode::kNever);
  EXPECT_FALSE(Built());
  EXPECT_TRUE(Open().empty());
  EXPECT_TRUE(index::ProductionMark());
}

TEST_F(ProductionTest, DamagedIndexIsRebuiltOnOpen) {
  ASSERT_TRUE(index::MakeIndex(index::ParseIndexList(new_)));
  std::string bytes = ReadBytes(Mdx());
  bytes.resize(3000);
  WriteBytes(Mdx(), bytes);
  Decide(new_, CreateIndexMode::kNotFound);
  EXPECT_TRUE(Built());
  EXPECT_EQ(Open(), (std::vector<std::string>{"NEW,F,F,NAME", ""}));
  ExpectSound("NEW");
}

// A semaphore file says other processes may be using the index: it is not
// rebuilt under them.  A stale one (not dated today, not held) is removed.
TEST_F(ProductionTest, SemaphoreFilesPreventRebuilding) {
  ASSERT_TRUE(index::MakeIndex(index::ParseIndexList(old_)));
  const std::string sem = index::SemaphoreFileName(Path("t.dbf"));
  WriteBytes(sem, std::string(4, '\0'));
  platform::CalendarDate written;
  {
    std::unique_ptr<platform::File> f;
    ASSERT_EQ(platform::PosixEnv()->OpenFile(sem, platform::Access::kReadOnly, platform::Share::kDenyNone,
                                             platform::Disposition::kOpenExisting, &f),
              0);
    ASSERT_EQ(f->ModifiedDate(&written), 0);
  }
  env_.today = written;
  Decide(new_, CreateIndexMode::kAlways);
  EXPECT_FALSE(Built());
  EXPECT_EQ(Open(), (std::vector<std::string>{"OLD,F,F,NAME", ""}));

  // Held by another process: cannot be deleted, so still in use.
  index::CloseIndexes();
  env_.today = {2001, 1, 1};
  std::unique_ptr<platform::File> held;
  ASSERT_EQ(platform::CurrentEnv()->OpenFile(sem, platform::Access::kReadWrite, platform::Share::kDenyNone,
                                            platform::Disposition::kOpenExisting, &held),
            0);
  Decide(new_, CreateIndexMode::kAlways);
  EXPECT_FALSE(Built());
  held.reset();

  index::CloseIndexes();
  Decide(new_, CreateIndexMode::kAlways);
  EXPECT_TRUE(Built());
  EXPECT_FALSE(platform::CurrentEnv()->FileExists(sem));
  EXPECT_EQ(Open(), (std::vector<std::string>{"NEW,F,F,NAME", ""}));
}

class DatasetIndexTest : public MdxTest {};

TEST_F(DatasetIndexTest, OpeningBuildsThenUsesTheProductionIndex) {
  dataset::TTzDbf ds("T_General");
  ds.DbfFields = {"matter, C, 50, 0"};
  ds.IndexList = {"MYKEY,F,T,matter", ""};
  ds.SetDbfFileName(Path("general"));
  std::vector<std::string> progress;
  int made = 0;
  ds.OnAfterMakeIndex = [&](const std::string&) { ++made; };
  ds.OnIndexProgress = [&](dataset::TIndexProgress e, const std::string& caption) {
    if (e != dataset::TIndexProgress::ipStep) progress.push_back(caption.empty() ? "end" : caption);
  };
  ds.Open();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(progress, (std::vector<std::string>{"Indexing " + Path("general.MDX") + "...", "end"}));
  ASSERT_TRUE(dbf::Select(ds.WorkArea()));
  EXPECT_EQ(index::TagLines(), (std::vector<std::string>{"MYKEY,F,T,MATTER", ""}));
  ds.Close();
  ds.ShowProgress = false;
  ds.Open();
  EXPECT_EQ(made, 1);
  ASSERT_NE(index::IndexAreaOf(ds.WorkArea()), nullptr);
  ds.Close();
}

TEST_F(DatasetIndexTest, IndexOnOneOrdersTheExpenses) {
  dataset::TTzDbf ds("T_Expenses");
  ds.DbfFields = {"matter, C, 50, 0", "etype, C, 25, 0", "expense, C, 50, 0"};
  ds.SetDbfFileName(Path("expenses"));
  ds.Open();
  for (const char* e : {"b rent", "a food", "a car"}) {
    ds.Insert();
    ds.FieldByName("etype")->SetAsString(std::string(1, e[0]));
    ds.FieldByName("expense")->SetAsString(e + 2);
    ds.Post();
  }
  ds.Last();
  EXPECT_TRUE(ds.IndexOnOne("etype + expense", "Temp"));
  EXPECT_TRUE(platform::CurrentEnv()->FileExists(Path("Temp.MDX")));
  EXPECT_FALSE(ds.IsEmpty());
  ASSERT_TRUE(dbf::Select(ds.WorkArea()));
  EXPECT_EQ(Order("DUMMY_TAG"), (std::vector<uint32_t>{3, 2, 1}));
  ds.Close();
}

}  // namespace
}  // namespace mw::testing
