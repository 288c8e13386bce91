// The general information screen: the caption of the statement for the
// current matter.  Embedded in the main window for the whole run; its
// current general record defines CurrentMatter.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "dataset/tzdbf.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace mw::controls {
class TTzDataSource;
class TTzMemo;
}

namespace mw::matters {

class MatterShell;

class TF_General : public QWidget {
 public:
  TF_General(MatterShell* shell, QWidget* parent = nullptr);
  ~TF_General() override;

  dataset::TTzDbf& TzDbf1() { return *table_; }
  controls::TTzDataSource* DataSource1() const { return source_; }

  // The matter of the record in view, including a change not yet stored.
  QString CurrentMatter() const;
  // Show step: data directory, general table, edit state, Open when no matter.
  void FormShow();
  // Store the record in view, or discard it when its matter is empty.
  void UpdateGeneral();
  // Points the general table at DataPath + "General.dbf" and reopens it.
  void ReopenTable();
  // Opens the table at DataPath unless it is open already.
  void EnsureOpen();
  // The state selector shows the record's state / nothing.
  void LoadStateSelector();
  void ClearStateSelector();
  QComboBox* StateSelector() const { return state_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUi();
  void StoringStep(dataset::TTzDbf& ds);
  void UpdateCaptionVisibility();
  void StatePicked(int index);
  void ToggleCaption();
  void ShowCustomCaption(bool on);
  void RefreshMatterLabel();

  MatterShell* shell_;
  std::unique_ptr<dataset::TTzDbf> table_;
  controls::TTzDataSource* source_ = nullptr;
  QLabel* matter_ = nullptr;
  QComboBox* state_ = nullptr;
  controls::TTzMemo* bypass_ = nullptr;
  QWidget* caption_block_ = nullptr;
  bool in_guard_ = false;
  class Observer;
  std::unique_ptr<Observer> observer_;
};

// The one general information screen of the run (nullptr before it exists).
TF_General* GeneralScreen();
// CurrentMatter as engine text (Windows-1252); empty when no matter is current.
std::string CurrentMatter();

}  // namespace mw::matters
