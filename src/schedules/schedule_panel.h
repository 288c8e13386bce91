// One schedule on a screen: its table, a box with a label for each field in
// input order, and buttons for the previous, next, new ("+") and deleted
// ("-") record of the current matter.
//
// The panel's table is the screen's dataset object of that schedule (named
// after the component, e.g. "t_cash"), and the panel carries the two
// handlers every schedule has: <component>AfterInsert writes the matter key
// into a new record, <component>BeforePost abandons a further record whose
// identifying box is empty.
#pragma once

#include <QGroupBox>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schedules/catalogue.h"
#include "schedules/catalogue_schedules.h"
#include "schedules/positioning.h"

class QLabel;
class QToolButton;

namespace mw::dataset {
class TTzDbf;
}

namespace mw::controls {
class TTzDataSource;
}

namespace mw::schedules {

class TSchedulePanel : public QGroupBox {
 public:
  TSchedulePanel(const ScheduleDef& def, MatterSource matter, QWidget* parent = nullptr);
  ~TSchedulePanel() override;

  const ScheduleDef& Def() const { return def_; }
  const TableDef& Catalogued() const { return table_def_; }
  dataset::TTzDbf& Table() const { return *table_; }
  controls::TTzDataSource* Source() const { return source_; }

  // The box of a field (a TTzEdit or TTzMemo named after the field);
  // nullptr when the schedule has none for it.
  QWidget* Box(std::string_view field) const;
  // The text a box shows.
  QString BoxText(std::string_view field) const;
  const std::vector<QWidget*>& Boxes() const { return boxes_; }
  QLabel* CaptionLabel() const { return caption_; }

  // Opening for the screen: points the table at data_path + its file,
  // opens it, installs MatterFilter; first_record moves to the matter's
  // first record; then inserts a record when the matter has none, else
  // puts the record in view into edit state.
  void Position(const std::string& data_path, bool first_record = false);
  // Posts a pending insert or edit; the post check applies and an
  // abandoned post is silent.  False when an error left it pending.
  bool StorePending();
  void CloseTable();

  // The schedule's handlers.
  void AfterInsert(dataset::TTzDbf& ds);
  void BeforePost(dataset::TTzDbf& ds);

  // The navigation buttons.
  void PriorClick();
  void NextClick();
  void InsertClick();
  void DeleteClick();

 private:
  void BuildUi();
  QWidget* MakeBox(const ScheduleField& field);
  QToolButton* MakeButton(const char* name, const char* text, const char* hint, void (TSchedulePanel::*handler)());
  bool Settle();
  void RefreshLater();
  void RefreshCount();

  const ScheduleDef& def_;
  const TableDef& table_def_;
  MatterSource matter_;
  std::unique_ptr<dataset::TTzDbf> table_;
  controls::TTzDataSource* source_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* count_ = nullptr;
  std::vector<QWidget*> boxes_;
  bool refresh_pending_ = false;
};

}  // namespace mw::schedules
