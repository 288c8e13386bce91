// The attorney table: its own file beside the statement's tables, read by
// printing only where it exists, and the matter's attorney found by name or
// defaulted to the office's.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dataset/tzdbf.h"
#include "model/attorneys.h"
#include "model/catalogue.h"
#include "model/datapath.h"
#include "model/model_fixture.h"
#include "platform/env.h"

namespace mw::testing {
namespace {

using dataset::TTzDbf;

class AttorneysTest : public ModelTest {
 protected:
  void Add(const std::vector<std::pair<const char*, std::string>>& values) {
    TTzDbf ds("Add");
    ASSERT_TRUE(model::OpenAttorneys(ds, model::DataPath(), true));
    ds.Insert();
    for (const auto& [field, text] : values) ds.FieldByName(field)->SetAsString(text);
    ds.Post();
    ds.Close();
  }

  std::string Found(const std::string& chosen) {
    TTzDbf ds("Print");
    if (!model::OpenAttorneys(ds, model::DataPath(), false)) return "(no table)";
    const std::string name = model::FindAttorney(ds, chosen) ? ds.FieldByName("name")->AsString() : "(none)";
    ds.Close();
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }
};

TEST_F(AttorneysTest, PrintingNeverCreatesTheTable) {
  EXPECT_EQ(Found("Alan Lawyer"), "(no table)");
  EXPECT_FALSE(platform::CurrentEnv()->FileExists(model::DataPath() + "Attorney.dbf"));
}

TEST_F(AttorneysTest, TheMattersChoiceElseTheOfficesDefault) {
  Add({{"name", "Alan Lawyer"}, {"firm", "Lawyer & Co."}});
  EXPECT_EQ(Found("Alan Lawyer"), "Alan Lawyer");
  EXPECT_EQ(Found("Someone Else"), "(none)");  // no default yet: the form's blanks
  Add({{"name", "Beth Counsel"}, {"isdefault", "T"}});
  const struct {
    const char* chosen;
    const char* found;
  } cases[] = {{"Alan Lawyer", "Alan Lawyer"},
               {"  Alan Lawyer ", "Alan Lawyer"},
               {"", "Beth Counsel"},
               {"Someone Else", "Beth Counsel"},
               {"Beth Counsel", "Beth Counsel"}};
  for (const auto& c : cases) EXPECT_EQ(Found(c.chosen), c.found) << c.chosen;
}

TEST_F(AttorneysTest, TheStatementsTablesAreNotAmongThem) {
  // The attorney table is new; the 32 tables other programs read are unchanged.
  EXPECT_EQ(model::Catalogue().size(), 32u);
  for (const model::TableDef& t : model::Catalogue()) EXPECT_NE(t.file, model::AttorneyTable().file);
}

}  // namespace
}  // namespace mw::testing
