#include "model/matter_session.h"

#include "dataset/tzdbf.h"
#include "model/catalogue.h"
#include "model/catalogue_schedules.h"
#include "model/datapath.h"
#include "model/matter_ops.h"

namespace mw::model {

bool Editing(const dataset::TTzDbf& table) {
  return table.State() == dataset::TDataSetState::dsEdit || table.State() == dataset::TDataSetState::dsInsert;
}

void PostPending(dataset::TTzDbf& table) {
  if (!table.Active() || !Editing(table)) return;
  try {
    table.Post();
  } catch (const dataset::EAbort&) {
    // The store rule dropped the record: nothing to store.
  }
}

MatterSession::MatterSession() : general_(std::make_unique<dataset::TTzDbf>(model::Table("general").component)) {
  general_->BeforePost = [this](dataset::TTzDbf& ds) {
    if (BeforeStoreGeneral) BeforeStoreGeneral(ds);
    GeneralStoreRules(ds);
  };
}

MatterSession::~MatterSession() = default;

std::string MatterSession::CurrentMatter() const {
  if (!general_->Active()) return {};
  return general_->FieldByName("matter")->AsString();
}

MatterSource MatterSession::Current() const {
  return [this] { return CurrentMatter(); };
}

void MatterSession::EnsureGeneralOpen() {
  const std::string file = DataPath() + "General.dbf";
  if (general_->Active() && general_->DbfFileName() == file) return;
  ReopenGeneral();
}

void MatterSession::ReopenGeneral() {
  general_->Close();
  Configure(*general_, model::Table("general"), DataPath());
  general_->Open();
}

void MatterSession::StoreGeneral() {
  if (!general_->Active()) return;
  if (CurrentMatter().empty()) {
    general_->Cancel();
    return;
  }
  if (Editing(*general_)) general_->Post();
}

void MatterSession::OpenMatter(const std::string& name) {
  ReopenGeneral();
  FindMatter(*general_, name);
  general_->Edit();
}

bool MatterSession::FindExisting(const std::string& name) { return FindMatter(*general_, name); }

void MatterSession::EditCurrent() { general_->Edit(); }

void MatterSession::GoToFirstMatter() { general_->First(); }

void MatterSession::CreateMatter(const std::string& name) {
  ReopenGeneral();
  StartMatterRecord(*general_, name);
}

bool MatterSession::DeleteMatter(const std::string& name) {
  ReopenGeneral();
  return DeleteMatterRecord(*general_, name);
}

dataset::TTzDbf& MatterSession::Table(const std::string& key) {
  std::unique_ptr<dataset::TTzDbf>& slot = tables_[key];
  if (slot) return *slot;
  slot = std::make_unique<dataset::TTzDbf>(model::Table(key).component);
  dataset::TTzDbf& ds = *slot;
  if (key == "expenses") {
    ds.AfterInsert = [this](dataset::TTzDbf& d) {
      d.FieldByName("matter")->SetAsString(MatterKey(CurrentMatter()));
      d.FieldByName("etype")->SetAsString(expense_category_);
      d.FieldByName("setype")->SetAsString(ShortExpenseType(expense_category_));
    };
  } else {
    ds.AfterInsert = [this](dataset::TTzDbf& d) { d.FieldByName("matter")->SetAsString(MatterKey(CurrentMatter())); };
  }
  InstallStoreRule(ds, key);
  return ds;
}

dataset::TTzDbf& MatterSession::OpenTable(const std::string& key) {
  dataset::TTzDbf& ds = Table(key);
  ds.Close();
  ds.SetFilterToCB(nullptr);
  OpenFor(ds, model::Table(key), DataPath());
  return ds;
}

void MatterSession::PositionKeyed(const std::string& key, bool set_matter) {
  PositionByKey(OpenTable(key), CurrentMatter(), set_matter);
}

void MatterSession::PositionFiltered(const std::string& key, bool first_record) {
  dataset::TTzDbf& ds = OpenTable(key);
  InstallMatterFilter(ds, Current());
  if (first_record) ds.First();
  if (ds.GetFilteredCount() == 0) {
    ds.Insert();
  } else {
    ds.Edit();
  }
}

void MatterSession::PositionExpenses(const std::function<void(const DefaultExpense&)>& before_item) {
  dataset::TTzDbf& ds = OpenTable("expenses");
  // Only a matter without any item gets the default list: one that still
  // has items keeps exactly those, whatever categories they are in.
  InstallMatterFilter(ds, Current());
  if (ds.GetFilteredCount() < 1) WriteDefaultExpenses(before_item);
  ShowExpenseCategory(ExpenseCategories().front());
  ds.First();
}

void MatterSession::WriteDefaultExpenses(const std::function<void(const DefaultExpense&)>& before_item) {
  model::WriteDefaultExpenses(Table("expenses"), CurrentMatter(), [this, &before_item](const DefaultExpense& item) {
    expense_category_ = item.category;
    if (before_item) before_item(item);
  });
}

void MatterSession::SelectExpenseCategory(const std::string& category) {
  dataset::TTzDbf& ds = Table("expenses");
  if (!ds.Active()) return;
  // Settle the record in hand under the store rule before the view changes.
  PostPending(ds);
  ShowExpenseCategory(category);
}

void MatterSession::ShowExpenseCategory(const std::string& category) {
  expense_category_ = category;
  InstallMatterFilter(Table("expenses"), Current(),
                      [category](dataset::TTzDbf& ds) { return ds.FieldByName("etype")->TextEquals(category); });
}

}  // namespace mw::model
