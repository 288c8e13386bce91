#include "matter_ops.h"

#include "dataset/tzdbf.h"
#include "records.h"
#include "model/catalogue.h"
#include "model/catalogue_schedules.h"
#include "model/positioning.h"
#include "model/expense_list.h"
#include "model/matter_ops.h"

namespace mw::workload {
namespace {

void FilterOn(dataset::TTzDbf& ds, const std::string& matter) {
  model::InstallMatterFilter(ds, [matter] { return matter; });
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
  m.name = model::MatterKey(MatterName(m.couple, m.year, number));
  return m;
}

bool CreateGeneral(dataset::TTzDbf& general, const MatterFacts& m, Rng& rng, bool fresh) {
  if (!fresh && model::FindMatter(general, m.name)) return false;
  model::StartMatterRecord(general, m.name, fresh);
  FillGeneral(general, m.couple, m.year, m.number, rng);
  general.Post();
  return true;
}

int WriteDefaultExpenses(dataset::TTzDbf& expenses, const MatterFacts& m, Rng* amounts, bool fresh) {
  if (!fresh && model::HasExpenseItems(expenses, m.name)) return 0;
  if (amounts == nullptr) return model::WriteDefaultExpenses(expenses, m.name);
  // Each item gets what a user would post, written with the append.
  return model::WriteDefaultExpenses(expenses, m.name, nullptr,
                                     [amounts](dataset::TTzDbf& ds, const model::DefaultExpense& item) {
                                       const double amt = ExpenseAmount(item.category, *amounts);
                                       if (amt != 0) ds.FieldByName("amt")->SetAsFloat(amt);
                                     });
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
      model::PositionByFilter(ds, [&m] { return m.name; });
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
    model::PositionByKey(ds, m.name, true);
  }
  if (which == KeyedTable::kFamily) {
    FillFamily(ds, m.couple, m.year, rng);
  } else {
    FillIncome(ds, m.couple, rng);
  }
  ds.Post();
}

void AddScheduleRecords(dataset::TTzDbf& ds, const model::ScheduleDef& s, const MatterFacts& m, Rng& rng,
                        int count) {
  for (int i = 0; i < count; ++i) {
    ds.Insert();
    ds.FieldByName("matter")->SetAsString(m.name);
    FillSchedule(ds, s, m.couple, rng);
    ds.Post();
  }
}

bool RewriteScheduleRecord(dataset::TTzDbf& ds, const model::ScheduleDef& s, const MatterFacts& m, Rng& rng) {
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
  return model::DeleteMatterRecord(general, matter);
}

}  // namespace mw::workload
