#include "model/statement_tables.h"

#include "dataset/tzdbf.h"
#include "model/catalogue.h"
#include "model/matter_ops.h"
#include "model/positioning.h"

namespace mw::model {

StatementTables::StatementTables(std::string data_path, std::string matter)
    : data_path_(std::move(data_path)),
      matter_(std::move(matter)),
      family_(std::make_unique<dataset::TTzDbf>("T_PFamily")),
      expenses_(std::make_unique<dataset::TTzDbf>("T_PExpenses")),
      income_(std::make_unique<dataset::TTzDbf>("T_PIncome")) {}

StatementTables::~StatementTables() { Close(); }

void StatementTables::FindOrAdd(dataset::TTzDbf& ds) {
  if (FindMatter(ds, matter_)) return;
  ds.Insert();
  ds.FieldByName("matter")->SetAsString(MatterKey(matter_));
  ds.Post();
  FindMatter(ds, matter_);
}

dataset::TTzDbf& StatementTables::OpenFamily() {
  OpenFor(*family_, Table("family"), data_path_);
  FindOrAdd(*family_);
  return *family_;
}

dataset::TTzDbf& StatementTables::OpenExpenses() {
  OpenFor(*expenses_, Table("expenses"), data_path_);
  const std::string matter = matter_;
  InstallMatterFilter(*expenses_, [matter] { return matter; });
  return *expenses_;
}

dataset::TTzDbf& StatementTables::OpenIncome() {
  OpenFor(*income_, Table("income"), data_path_);
  FindOrAdd(*income_);
  return *income_;
}

dataset::TTzDbf& StatementTables::OpenSchedule(const std::string& key) {
  const TableDef& def = Table(key);
  std::unique_ptr<dataset::TTzDbf>& slot = schedules_[key];
  if (!slot) slot = std::make_unique<dataset::TTzDbf>(def.component);
  Configure(*slot, def, data_path_, true);
  slot->Open();
  const std::string matter = matter_;
  InstallMatterFilter(*slot, [matter] { return matter; });
  return *slot;
}

dataset::TTzDbf* StatementTables::Schedule(const std::string& key) const {
  auto at = schedules_.find(key);
  return at == schedules_.end() ? nullptr : at->second.get();
}

double StatementTables::TotalIncome() const { return model::TotalIncome(*income_); }

StatementFigures StatementTables::Figures() const {
  StatementFigures figures;
  figures.total_income = TotalIncome();
  AddExpenses(figures, *expenses_);
  for (const auto& [key, ds] : schedules_) {
    if (!AmountField(key).empty()) AddScheduleTotal(figures, key, ScheduleTotal(*ds, key));
  }
  return figures;
}

void StatementTables::Close() {
  for (auto& [key, ds] : schedules_) ds->Close();
  family_->Close();
  expenses_->Close();
  income_->Close();
}

}  // namespace mw::model
