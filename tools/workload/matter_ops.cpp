#include "matter_ops.h"

#include "dataset/tzdbf.h"
#include "platform/env.h"
#include "records.h"
#include "schedules/catalogue.h"
#include "schedules/catalogue_schedules.h"
#include "schedules/positioning.h"
#include "schedules/screen_expense_list.h"

namespace mw::workload {
namespace {

double Today() {
  const platform::CalendarDate d = platform::CurrentEnv()->Today();
  return DateValue(d.year, d.month, d.day);
}

void FilterOn(dataset::TTzDbf& ds, const std::string& matter) {
  schedules::InstallMatterFilter(ds, [matter] { return matter; });
}

// The pick-th of the matter's records under the filter, or its last one
// when it has fewer; false when it has none.
bool GoToNth(dataset::TTzDbf& ds, int pick) {
  ds.First();
  for (int i = 0; i < pick && !ds.Eof(); ++i) ds.Next();
  return !ds.IsEmpty();
}

}  // namespace

MatterFacts NewMatter(Rng& rng, int number) {
  MatterFacts m;
  m.couple = PickCouple(rng);
  m.year = rng.Range(2008, 2025);
  m.number = number;
  m.name = schedules::MatterKey(MatterName(m.couple, m.year, number));
  return m;
}

bool CreateGeneral(dataset::TTzDbf& general, const MatterFacts& m, Rng& rng, bool fresh) {
  bool reuse = false;
  if (!fresh) {
    if (schedules::FindMatter(general, m.name)) return false;
    // A deleted record of the name still holds the unique key: take it back.
    general.SetHideDeletedRecs(false);
    reuse = schedules::FindMatter(general, m.name) && general.Deleted();
    if (reuse) general.Restore();
    general.SetHideDeletedRecs(true);
  }
  if (reuse) {
    schedules::FindMatter(general, m.name);
    general.Edit();
    for (int i = 0; i < general.FieldCount(); ++i) {
      if (general.Fields(i)->FieldName() != "MATTER") general.Fields(i)->Clear();
    }
  } else {
    general.Insert();
    general.FieldByName("matter")->SetAsString(m.name);
  }
  general.FieldByName("adate")->SetAsDateTime(Today());
  general.FieldByName("asofdate")->SetAsDateTime(Today());
  FillGeneral(general, m.couple, m.year, m.number, rng);
  general.Post();
  return true;
}

int WriteDefaultExpenses(dataset::TTzDbf& expenses, const MatterFacts& m, Rng* amounts, bool fresh) {
  if (!fresh) {
    FilterOn(expenses, m.name);
    const bool has_items = expenses.GetFilteredCount() > 0;
    expenses.SetFilterToCB(nullptr);
    if (has_items) return 0;
  }
  int written = 0;
  for (const schedules::DefaultExpense& item : schedules::DefaultExpenseList()) {
    expenses.Append();
    expenses.FieldByName("matter")->SetAsString(m.name);
    expenses.FieldByName("etype")->SetAsString(item.category);
    expenses.FieldByName("setype")->SetAsString(schedules::ShortExpenseType(item.category));
    expenses.FieldByName("expense")->SetAsString(item.item);
    if (amounts != nullptr) {
      const double amt = ExpenseAmount(item.category, *amounts);
      if (amt != 0) expenses.FieldByName("amt")->SetAsFloat(amt);
    }
    expenses.Post();
    ++written;
  }
  return written;
}

bool PostExpenseAmount(dataset::TTzDbf& expenses, const std::string& matter, Rng& rng) {
  FilterOn(expenses, matter);
  const bool found = GoToNth(expenses, rng.Range(0, 105));
  if (found) {
    expenses.Edit();
    expenses.FieldByName("amt")->SetAsFloat(rng.Amount(1, 2500));
    expenses.Post();
  }
  expenses.SetFilterToCB(nullptr);
  return found;
}

void WriteKeyed(dataset::TTzDbf& ds, KeyedTable which, const MatterFacts& m, Rng& rng, bool fresh) {
  if (which == KeyedTable::kSupport) {
    // The summary screen finds its support record by the matter filter.
    if (fresh) {
      ds.Insert();
    } else {
      schedules::PositionByFilter(ds, [&m] { return m.name; });
    }
    if (ds.State() == dataset::TDataSetState::dsInsert) ds.FieldByName("matter")->SetAsString(m.name);
    FillSupport(ds, m.couple, m.year, rng);
    ds.Post();
    ds.SetFilterToCB(nullptr);
    return;
  }
  if (fresh) {
    ds.Insert();
    ds.FieldByName("matter")->SetAsString(m.name);
  } else {
    schedules::PositionByKey(ds, m.name, true);
  }
  if (which == KeyedTable::kFamily) {
    FillFamily(ds, m.couple, m.year, rng);
  } else {
    FillIncome(ds, m.couple, rng);
  }
  ds.Post();
}

void AddScheduleRecords(dataset::TTzDbf& ds, const schedules::ScheduleDef& s, const MatterFacts& m, Rng& rng,
                        int count) {
  for (int i = 0; i < count; ++i) {
    ds.Insert();
    ds.FieldByName("matter")->SetAsString(m.name);
    FillSchedule(ds, s, m.couple, rng);
    ds.Post();
  }
}

bool RewriteScheduleRecord(dataset::TTzDbf& ds, const schedules::ScheduleDef& s, const MatterFacts& m, Rng& rng) {
  FilterOn(ds, m.name);
  const bool found = GoToNth(ds, rng.Range(0, 2));
  if (found) {
    ds.Edit();
    FillSchedule(ds, s, m.couple, rng);
    ds.Post();
  }
  ds.SetFilterToCB(nullptr);
  return found;
}

bool DeleteMatter(dataset::TTzDbf& general, const std::string& matter) {
  if (!schedules::FindMatter(general, matter)) return false;
  general.Edit();
  general.Delete();
  return true;
}

}  // namespace mw::workload
