// One matter as the program works on it: the general table, whose record
// in view is the current matter, and the matter's datasets of every other
// table, with the operations the screens run on them.  No widgets: the
// screens bind their controls to these datasets and keep only presentation.
//
// A dataset is made on first use, named after the table's component
// ("T_Family", "t_cash") and carrying the table's insert step (the record
// belongs to the current matter) and store rule.  Screens open a table when
// they are shown and close it when they close, as before: the session keeps
// the objects, not the files.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "model/expense_list.h"
#include "model/positioning.h"

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {

class MatterSession {
 public:
  MatterSession();
  ~MatterSession();
  MatterSession(const MatterSession&) = delete;
  MatterSession& operator=(const MatterSession&) = delete;

  // --- the general table and the current matter ----------------------------

  dataset::TTzDbf& General() const { return *general_; }
  // The matter of the general record in view, including a change not stored
  // yet (engine text); empty when no matter is current.
  std::string CurrentMatter() const;
  // CurrentMatter, read afresh at every call (filters, insert steps).
  MatterSource Current() const;
  // Runs first in the general record's store step: what a screen adds from
  // a control that is not bound to a field.
  std::function<void(dataset::TTzDbf&)> BeforeStoreGeneral;

  // Opens General.dbf of DataPath unless it is open there already.
  void EnsureGeneralOpen();
  // Closes and reopens it at DataPath.
  void ReopenGeneral();
  // Stores the record in view, or discards it when its matter is empty.
  void StoreGeneral();

  // Makes the named matter current (the general record found by key, in
  // edit state).
  void OpenMatter(const std::string& name);
  // Whether a visible matter of that name exists; it becomes the record in
  // view.
  bool FindExisting(const std::string& name);
  // Puts the general record in view into edit state.
  void EditCurrent();
  // Shows the first matter of the register.
  void GoToFirstMatter();
  // A new matter of that name (a deleted one's record taken back), made
  // current and left unstored with today's dates.  The caller has made sure
  // no visible matter of that name exists (FindExisting).
  void CreateMatter(const std::string& name);
  // Deletes the named matter's general record; false when there is none.
  bool DeleteMatter(const std::string& name);

  // --- the matter's other tables -------------------------------------------

  // The dataset of a catalogue table (its key: "family", "cash", ...).
  dataset::TTzDbf& Table(const std::string& key);
  // Points it at DataPath and opens it, with no filter left from before.
  dataset::TTzDbf& OpenTable(const std::string& key);

  // By key (family, income): the matter's record in edit state, else a new
  // one inserted (with matter set when set_matter).
  void PositionKeyed(const std::string& key, bool set_matter);
  // Under the matter filter (schedules, support): first_record moves to the
  // matter's first record; a record is inserted when the matter has none,
  // else the record in view is put in edit state.
  void PositionFiltered(const std::string& key, bool first_record = false);

  // Expenses: opens the table, writes the default list for a matter without
  // any item, shows the first category and puts the record in edit state.
  // before_item runs before each default item is written.
  void PositionExpenses(const std::function<void(const DefaultExpense&)>& before_item = nullptr);
  // Writes the default expense list for the current matter.
  void WriteDefaultExpenses(const std::function<void(const DefaultExpense&)>& before_item = nullptr);
  // Stores the item in hand (a dropped one is no error) and shows the
  // matter's items of that category; new items belong to it.
  void SelectExpenseCategory(const std::string& category);
  const std::string& ExpenseCategory() const { return expense_category_; }

 private:
  void ShowExpenseCategory(const std::string& category);

  std::unique_ptr<dataset::TTzDbf> general_;
  std::map<std::string, std::unique_ptr<dataset::TTzDbf>> tables_;
  std::string expense_category_;
};

// Stores the record in edit or insert state; a record the store rule drops
// is no error.
void PostPending(dataset::TTzDbf& table);
// True while the dataset holds an insert or edit not stored yet.
bool Editing(const dataset::TTzDbf& table);

}  // namespace mw::model
