// The figures the printed statement shows, computed by the matter layer from
// a small matter: each schedule's total, the expenses by category, the total
// income, total assets, total liabilities and the net worth.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dataset/tzdbf.h"
#include "model/catalogue.h"
#include "model/datapath.h"
#include "model/statement_figures.h"
#include "model/statement_tables.h"
#include "model_fixture.h"

namespace mw::testing {
namespace {

using dataset::TTzDbf;
using Values = std::vector<std::pair<const char*, std::string>>;

class StatementFiguresTest : public ModelTest {
 protected:

  // One stored record of a table.
  void Add(const char* key, const Values& values) {
    TTzDbf ds("Add");
    model::Configure(ds, model::Table(key), model::DataPath());
    ds.Open();
    ds.Insert();
    for (const auto& [field, text] : values) ds.FieldByName(field)->SetAsString(text);
    ds.Post();
    ds.Close();
  }

  model::StatementFigures Figures(const std::string& matter) {
    CreateEveryTable();
    model::StatementTables t(model::DataPath(), matter);
    t.OpenFamily();
    t.OpenExpenses();
    t.OpenIncome();
    for (const char* key : {"cash", "checking", "business", "vehicles", "ap", "mortpay", "axfered", "support"})
      t.OpenSchedule(key);
    return t.Figures();
  }
};

TEST_F(StatementFiguresTest, EachScheduleIsTotalledOnItsAmountField) {
  struct Case {
    const char* key;
    const char* field;
    std::vector<std::string> amounts;  // of Smith's records
    double total;
  };
  const Case cases[] = {
      {"cash", "amt", {"250.25", "0.75"}, 251.0},
      {"checking", "balance", {"1000", "-40.5"}, 959.5},
      {"business", "networth", {"120000"}, 120000.0},
      {"vehicles", "value", {}, 0.0},
      {"ap", "amount", {"100.10"}, 100.10},
      {"mortpay", "amount", {"200000", "9999.99"}, 209999.99},
      {"axfered", "value", {"5000"}, 5000.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model::AmountField(c.key), c.field) << c.key;
    for (const std::string& a : c.amounts) Add(c.key, {{"matter", "Smith"}, {c.field, a}});
    Add(c.key, {{"matter", "Jones"}, {c.field, "777"}});  // another matter's never counts
  }
  const model::StatementFigures f = Figures("Smith");
  for (const Case& c : cases) EXPECT_NEAR(f.schedule_totals.at(c.key), c.total, 1e-9) << c.key;
  EXPECT_EQ(f.schedule_totals.count("support"), 0u);  // no amount column
  EXPECT_EQ(model::AmountField("support"), "");
  EXPECT_NEAR(f.total_assets, 251.0 + 959.5 + 120000.0, 1e-9);
  EXPECT_NEAR(f.total_liabilities, 100.10 + 209999.99, 1e-9);
  // Net worth: total assets less total liabilities; transfers count in neither.
  EXPECT_NEAR(f.net_worth, 121210.5 - 210100.09, 1e-9);
}

TEST_F(StatementFiguresTest, ExpensesByCategoryAndTotalIncome) {
  Add("expenses", {{"matter", "Smith"}, {"etype", "(a) Housing"}, {"expense", "Rent"}, {"amt", "1200"}});
  Add("expenses", {{"matter", "Smith"}, {"etype", "(a) Housing"}, {"expense", "Condo"}, {"amt", "450"}});
  Add("expenses", {{"matter", "Smith"}, {"etype", "(b) Utilities"}, {"expense", "Gas"}, {"amt", "85.25"}});
  Add("expenses", {{"matter", "Jones"}, {"etype", "(a) Housing"}, {"expense", "Rent"}, {"amt", "9"}});
  Add("income", {{"matter", "Smith"}, {"salary", "52000"}, {"bonus", "1500.5"}, {"fedtax", "9000"}});
  const model::StatementFigures f = Figures("Smith");
  EXPECT_NEAR(f.total_expenses, 1735.25, 1e-9);
  ASSERT_EQ(f.expense_categories.size(), 2u);
  EXPECT_NEAR(f.expense_categories.at("(a) Housing"), 1650.0, 1e-9);
  EXPECT_NEAR(f.expense_categories.at("(b) Utilities"), 85.25, 1e-9);
  EXPECT_NEAR(f.total_income, 53500.5, 1e-9);  // deductions are not subtracted
  EXPECT_EQ(f.net_worth, 0);
}

TEST_F(StatementFiguresTest, ABlankRecordHoldsNothingButItsMatter) {
  struct Case {
    const char* key;
    Values values;
    bool blank;
  };
  const Case cases[] = {
      {"cash", {{"matter", "Smith"}}, true},
      {"cash", {{"matter", "Smith"}, {"location", "  "}}, true},
      {"cash", {{"matter", "Smith"}, {"location", "Safe"}}, false},
      {"cash", {{"matter", "Smith"}, {"amt", "0.01"}}, false},
      {"checking", {{"matter", "Smith"}, {"dteopn", "01/02/1995"}}, false},
      {"support", {{"matter", "Smith"}, {"feememo", "Hourly"}}, false},
      {"support", {{"matter", "Smith"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TTzDbf ds("Blank");
    model::Configure(ds, model::Table(c.key), model::DataPath());
    ds.Open();
    ds.Insert();
    for (const auto& [field, text] : c.values) ds.FieldByName(field)->SetAsString(text);
    ds.Post();
    ds.Last();
    EXPECT_EQ(model::IsBlankRecord(ds), c.blank) << (c.values.size() > 1 ? c.values[1].first : "matter");
    ds.Close();
  }
}

}  // namespace
}  // namespace mw::testing
