#include "model/matter_ops.h"

#include <cstdio>

#include "dataset/tzdbf.h"
#include "dbf/datetext.h"
#include "model/catalogue.h"
#include "model/catalogue_schedules.h"
#include "model/positioning.h"
#include "model/schedule_keep.h"
#include "model/statement_figures.h"
#include "platform/env.h"

namespace mw::model {
namespace {

const char* const kIncomeFields[] = {"salary",     "bonus",      "partnershi", "dividends",  "dividendnt",
                                     "realestate", "trust",      "pension",    "awards",     "bequests",
                                     "oincome",    "ltcapgns",   "depreciati", "stock",      "emphousamt",
                                     "emphousss",  "emphousdis", "emphouspa",  "emphousoth"};

[[noreturn]] void Drop(dataset::TTzDbf& ds) {
  ds.Cancel();
  throw dataset::EAbort();
}

// Stores the general record in edit state as it stands, without the store
// rules (which would fill in defaults).
void PostAsItIs(dataset::TTzDbf& general) {
  struct Keep {
    dataset::TTzDbf& ds;
    std::function<void(dataset::TTzDbf&)> rules = std::move(ds.BeforePost);
    ~Keep() { ds.BeforePost = std::move(rules); }
  } keep{general};
  general.BeforePost = nullptr;
  general.Post();
}

}  // namespace

double TodayValue() {
  platform::CalendarDate d = platform::CurrentEnv()->Today();
  char stored[16];
  std::snprintf(stored, sizeof stored, "%04d%02d%02d", d.year, d.month, d.day);
  return dbf::DateToValue(dbf::DateFromStored(stored));
}

bool ReuseDeletedMatter(dataset::TTzDbf& general, const std::string& name) {
  general.SetHideDeletedRecs(false);
  bool reuse = FindMatter(general, name) && general.Deleted();
  if (reuse) {
    // The old matter's data goes while the record is still deleted, and only
    // the emptied record is taken back: whenever the program stops, the file
    // holds either the deleted old record or an empty one of that name.
    general.Edit();
    for (int i = 0; i < general.FieldCount(); ++i) {
      dataset::TTzField* f = general.Fields(i);
      if (f->FieldName() != "MATTER") f->Clear();
    }
    PostAsItIs(general);
    // A store refused for a lock (the user has been told) leaves the old
    // data: then it is not taken back.
    reuse = general.Deleted() && IsBlankRecord(general);
    if (reuse) general.Restore();
  }
  general.SetHideDeletedRecs(true);
  if (!reuse) return false;
  FindMatter(general, name);
  general.Edit();
  return true;
}

void StartMatterRecord(dataset::TTzDbf& general, const std::string& name, bool known_new) {
  if (known_new || !ReuseDeletedMatter(general, name)) {
    general.Insert();
    general.FieldByName("matter")->SetAsString(MatterKey(name));
  }
  general.FieldByName("adate")->SetAsDateTime(TodayValue());
  general.FieldByName("asofdate")->SetAsDateTime(TodayValue());
}

bool DeleteMatterRecord(dataset::TTzDbf& general, const std::string& name) {
  if (!FindMatter(general, name)) return false;
  general.Edit();
  general.Delete();
  return true;
}

void GeneralStoreRules(dataset::TTzDbf& ds) {
  if (ds.FieldByName("explisted")->AsString().empty()) ds.FieldByName("explisted")->SetAsString("monthly");
  ds.FieldByName("dobypass")->SetAsString(ds.FieldByName("bypass")->AsString().empty() ? "" : "X");
  if (ds.FieldByName("matter")->AsString().empty()) Drop(ds);
}

bool HasExpenseItems(dataset::TTzDbf& expenses, const std::string& matter) {
  InstallMatterFilter(expenses, [matter] { return matter; });
  const bool has_items = expenses.GetFilteredCount() > 0;
  expenses.SetFilterToCB(nullptr);
  return has_items;
}

int WriteDefaultExpenses(dataset::TTzDbf& expenses, const std::string& matter,
                         const std::function<void(const DefaultExpense&)>& before_item,
                         const std::function<void(dataset::TTzDbf&, const DefaultExpense&)>& fill) {
  const std::string key = MatterKey(matter);
  int written = 0;
  for (const DefaultExpense& item : DefaultExpenseList()) {
    if (before_item) before_item(item);
    expenses.Append();
    expenses.FieldByName("matter")->SetAsString(key);
    expenses.FieldByName("etype")->SetAsString(item.category);
    expenses.FieldByName("setype")->SetAsString(ShortExpenseType(item.category));
    expenses.FieldByName("expense")->SetAsString(item.item);
    if (fill) fill(expenses, item);
    expenses.Post();
    ++written;
  }
  return written;
}

void ExpenseStoreRule(dataset::TTzDbf& ds) {
  if (ds.FieldByName("expense")->AsString().empty()) Drop(ds);
}

void ScheduleStoreRule(dataset::TTzDbf& ds, const ScheduleDef& schedule) {
  if (MissesIdentifyingField(ds, schedule)) Drop(ds);
}

void InstallStoreRule(dataset::TTzDbf& ds, const std::string& key) {
  if (key == "general") {
    ds.BeforePost = GeneralStoreRules;
  } else if (key == "expenses") {
    ds.BeforePost = ExpenseStoreRule;
  } else if (const ScheduleDef* schedule = ScheduleOf(key)) {
    ds.BeforePost = [schedule](dataset::TTzDbf& d) { ScheduleStoreRule(d, *schedule); };
  } else {
    ds.BeforePost = nullptr;
  }
}

double TotalIncome(dataset::TTzDbf& income) {
  double total = 0;
  if (!income.Active() || income.IsEmpty()) return total;
  for (const char* f : kIncomeFields) total += income.FieldByName(f)->AsFloat();
  return total;
}

double NetWages(double salary, double fedtax, double nystatetax, double localtax, double sstax) {
  double deductions = 0;
  for (double d : {fedtax, nystatetax, localtax, sstax}) deductions += d;
  return salary - deductions;
}

}  // namespace mw::model
