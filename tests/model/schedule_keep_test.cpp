// What a schedule keeps of the record in hand, and the words that warn the
// user before a record holding data is lost for want of its identifying
// field.
#include <gtest/gtest.h>

#include <string>

#include "dataset/tzdbf.h"
#include "dbf/engine_fixture.h"
#include "model/catalogue_schedules.h"
#include "model/datapath.h"
#include "model/matter_session.h"
#include "model/schedule_keep.h"

namespace mw::testing {
namespace {

using dataset::TDataSetState;
using dataset::TTzDbf;

class ScheduleKeepTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    model::SetDataPath(dir_.path() + "/");
    session_.EnsureGeneralOpen();
    session_.CreateMatter("Smith");
    session_.StoreGeneral();
  }
  void TearDown() override {
    model::SetDataPath("");
    EngineTest::TearDown();
  }

  // The schedule opened on the matter, its first record stored empty.
  TTzDbf& WithFirstRecord(const std::string& key) {
    session_.PositionFiltered(key);
    TTzDbf& t = session_.Table(key);
    t.Post();
    return t;
  }

  model::MatterSession session_;
};

TEST_F(ScheduleKeepTest, WarningNamesTheRecordKindAndItsIdentifyingField) {
  struct Case {
    const char* table;
    bool new_record;
    const char* warning;
  };
  const Case cases[] = {
      {"mortpay", true, "This mortgage has no date of incurring debt and will not be kept."},
      {"cash", true, "This cash entry has no location and will not be kept."},
      {"taxespay", true, "This tax payable has no description of tax and will not be kept."},
      // The label's explanation in brackets is left out of the sentence.
      {"business", true, "This business interest has no type of business and will not be kept."},
      {"axfered", true, "This transfer has no date of transfer and will not be kept."},
      {"checking", false, "This checking account has no financial institution; your changes to it will not be kept."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model::NotKeptWarning(*model::ScheduleOf(c.table), c.new_record), c.warning) << c.table;
  }
}

TEST_F(ScheduleKeepTest, EverySchedulesRecordHasAKindAndItsFieldALabel) {
  for (const auto* list : {&model::AssetSchedules(), &model::LiabilitySchedules()}) {
    for (const model::ScheduleDef& s : *list) {
      EXPECT_NE(model::RecordKind(s), "record") << s.table;
      EXPECT_FALSE(model::LabelOf(s, s.ident).empty()) << s.table;
    }
  }
}

// Which records the user must be asked about: a further one without its
// identifying field that holds anything but its matter key.
TEST_F(ScheduleKeepTest, OnlyAFurtherRecordWithDataButNoIdentifyingFieldIsAskedAbout) {
  struct Case {
    const char* what;
    const char* field;  // set on the new record; nullptr for none
    const char* value;
    bool misses_ident;
    bool holds_data;
  };
  const Case cases[] = {
      {"wholly empty", nullptr, nullptr, true, false},
      {"an amount only", "amount", "50000", true, true},
      {"a mortgagee only", "motrgagee", "First Bank", true, true},
      {"a maturity date only", "mdate", "01/02/2030", true, true},
      {"its date of incurring debt", "ddate", "03/04/2005", false, true},
  };
  TTzDbf& t = WithFirstRecord("mortpay");
  const model::ScheduleDef& mortgages = *model::ScheduleOf("mortpay");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.Insert();
    if (c.field != nullptr) t.FieldByName(c.field)->SetAsString(c.value);
    EXPECT_EQ(model::MissesIdentifyingField(t, mortgages), c.misses_ident);
    EXPECT_EQ(model::HoldsUserData(t), c.holds_data);
    t.Cancel();
  }
}

TEST_F(ScheduleKeepTest, TheFirstRecordIsKeptAndAStoredOneOnlyCountsWhenChanged) {
  TTzDbf& t = session_.Table("cash");
  session_.PositionFiltered("cash");
  t.FieldByName("amt")->SetAsString("10");
  // The matter has no cash entry yet: the first one is stored as it is.
  EXPECT_FALSE(model::MissesIdentifyingField(t, *model::ScheduleOf("cash")));
  t.Post();
  t.Edit();
  EXPECT_FALSE(model::HoldsUserData(t));  // nothing changed: nothing to lose
  t.FieldByName("amt")->SetAsString("20");
  EXPECT_TRUE(model::MissesIdentifyingField(t, *model::ScheduleOf("cash")));
  EXPECT_TRUE(model::HoldsUserData(t));
  t.Cancel();
}

}  // namespace
}  // namespace mw::testing
