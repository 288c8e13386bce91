// A screen of schedules (assets, liabilities): one panel per schedule in a
// scrolling column, an index of the schedules beside it to jump to any of
// them, the status text and a close button.
//
// Created alone, the screen holds its tables closed.  The Forms command
// positions every table on the current matter first (PositionTables), shows
// the screen, and closes it with FormClose.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue_schedules.h"

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {
class MatterSession;
}

namespace mw::schedules {

class TSchedulePanel;

// "   Press + (Ctrl+Ins) to add a new account. ..." with the keys of the panels' buttons.
extern const char* const kScheduleStatusText;

class TScheduleForm : public QDialog {
 public:
  ~TScheduleForm() override;

  // The schedules' tables in schedule order, and their catalogue keys.
  std::vector<dataset::TTzDbf*> Tables() const;
  std::vector<std::string> TableKeys() const;
  // The schedule of a catalogue key ("cash") or component ("t_cash");
  // nullptr when the screen has none.
  TSchedulePanel* Schedule(std::string_view key_or_component) const;
  const std::vector<TSchedulePanel*>& Schedules() const { return panels_; }

  // Opening for the Forms command: each table in schedule order on the
  // current matter.
  void PositionTables();
  // Show step: the schedules scrolled to the top, the caption.
  void FormShow();
  // Close step: posts each pending table in schedule order (post checks
  // apply), then closes the tables in the same order.
  void FormClose();
  // Moves the view to a schedule and into its first box.
  void ShowSchedule(int index);

  QScrollArea* ScrollBox() const { return scroll_; }
  QListWidget* ScheduleList() const { return list_; }

 protected:
  TScheduleForm(const std::vector<model::ScheduleDef>& schedules, const QString& caption_prefix,
                model::MatterSession& session, QWidget* parent);
  // The schedule moved to its first record at opening; -1 for none.
  int first_record_schedule_ = -1;

  // Closing is refused while a record cannot be stored (the error is shown).
  void done(int result) override;

 private:
  void BuildUi(const std::vector<model::ScheduleDef>& schedules);
  bool StoreAll();
  void ListRowChanged(int row);
  void FocusChanged(QWidget* old, QWidget* now);

  QString caption_prefix_;
  model::MatterSession& session_;
  std::vector<TSchedulePanel*> panels_;
  std::vector<QWidget*> anchors_;  // per schedule: the widget at the top when it is shown
  std::vector<int> list_rows_;     // per schedule: its row in the index
  QListWidget* list_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

// controls::UI().ShowModal, kept out of this header's includes.
void ShowScreenModal(QDialog* dialog);
// A screen's size: as wanted, but inside the available desktop.
QSize ScreenSize(const QWidget* widget, QSize wanted);
// The scrolling area of a screen ("ScrollBox1") around its column of boxes.
QScrollArea* MakeScrollBox(QWidget* column, QWidget* parent);
// The screen's close button ("CloseButton").
QPushButton* MakeCloseButton(QDialog* dialog);

// A Forms command's run: create the screen, position its tables, show it
// modally, close it.
template <typename Screen>
void RunScheduleScreen(QWidget* parent, model::MatterSession& session) {
  auto screen = std::make_unique<Screen>(session, parent);
  screen->PositionTables();
  screen->FormShow();
  ShowScreenModal(screen.get());
  screen->FormClose();
}

}  // namespace mw::schedules
