// One schedule on a screen: its table, a box with a label for each field in
// input order, and buttons for the previous, next, new ("+") and deleted
// ("-") record of the current matter, also reached by Tab and by
// Ctrl+PgUp, Ctrl+PgDn, Ctrl+Ins and Ctrl+Del.
//
// The panel's table is the matter session's dataset of that schedule (named
// after the component, e.g. "t_cash"), which carries the two rules every
// schedule has: a new record gets the matter key, and a further record whose
// identifying box is empty is abandoned.
#pragma once

#include <QGroupBox>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "model/catalogue_schedules.h"

class QLabel;
class QToolButton;

namespace mw::dataset {
class TTzDbf;
}

namespace mw::controls {
class TTzDataSource;
}

namespace mw::model {
class MatterSession;
}

namespace mw::schedules {

// The choices when a record would not be kept: back to it, or let it go.
extern const char* const kGoBackChoice;
extern const char* const kDiscardChoice;

class TSchedulePanel : public QGroupBox {
 public:
  TSchedulePanel(const model::ScheduleDef& def, model::MatterSession& session, QWidget* parent = nullptr);
  ~TSchedulePanel() override;

  const model::ScheduleDef& Def() const { return def_; }
  const model::TableDef& Catalogued() const { return table_def_; }
  dataset::TTzDbf& Table() const { return *table_; }
  controls::TTzDataSource* Source() const { return source_; }

  // The box of a field (a TTzEdit or TTzMemo named after the field);
  // nullptr when the schedule has none for it.
  QWidget* Box(std::string_view field) const;
  // The text a box shows.
  QString BoxText(std::string_view field) const;
  const std::vector<QWidget*>& Boxes() const { return boxes_; }
  // Previous, next, add and delete, in tab order.
  const std::vector<QToolButton*>& Buttons() const { return buttons_; }
  QLabel* CaptionLabel() const { return caption_; }

  // Opening for the screen: the table opened on the current matter's
  // records (MatterSession::PositionFiltered).
  void Position(bool first_record = false);
  // Posts a pending insert or edit; the post check applies and an
  // abandoned post is silent.  False when an error left it pending.
  bool StorePending();
  // StorePending after the user has been told of a record the post check
  // would not keep (see ConfirmNotKept); false when it stays pending.
  bool Settle();
  // Asks before a record holding data is dropped for want of its
  // identifying box; false when the user goes back to complete it.
  bool ConfirmNotKept();
  void CloseTable();

  // The navigation buttons.
  void PriorClick();
  void NextClick();
  void InsertClick();
  void DeleteClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUi();
  QWidget* MakeBox(const model::ScheduleField& field);
  QToolButton* MakeButton(const char* name, const char* text, const char* hint, void (TSchedulePanel::*handler)());
  void RefreshLater();
  void RefreshCount();

  const model::ScheduleDef& def_;
  const model::TableDef& table_def_;
  model::MatterSession& session_;
  dataset::TTzDbf* table_;
  controls::TTzDataSource* source_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* count_ = nullptr;
  std::vector<QWidget*> boxes_;
  std::vector<QToolButton*> buttons_;  // previous, next, add, delete
  bool refresh_pending_ = false;
};

}  // namespace mw::schedules
