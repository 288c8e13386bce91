// The general information screen: the caption of the statement for the
// current matter.  Embedded in the main window for the whole run, over the
// matter session's general table, whose record in view is the current matter.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "dataset/tzdbf.h"
#include "model/matter_session.h"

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
  TF_General(model::MatterSession& session, MatterShell* shell, QWidget* parent = nullptr);
  ~TF_General() override;

  model::MatterSession& Session() const { return session_; }
  dataset::TTzDbf& TzDbf1() { return session_.General(); }
  controls::TTzDataSource* DataSource1() const { return source_; }

  // The matter of the record in view, including a change not yet stored.
  QString CurrentMatter() const;
  // Show step: data directory, general table, edit state, Open when no matter.
  void FormShow();
  // Store the record in view, or discard it when its matter is empty.
  void UpdateGeneral() { session_.StoreGeneral(); }
  // The state selector shows the record's state / nothing.
  void LoadStateSelector();
  void ClearStateSelector();
  QComboBox* StateSelector() const { return state_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUi();
  void StoreState(dataset::TTzDbf& ds);
  void UpdateCaptionVisibility();
  void StatePicked(int index);
  void ToggleCaption();
  void ShowCustomCaption(bool on);
  void RefreshMatterLabel();

  model::MatterSession& session_;
  MatterShell* shell_;
  controls::TTzDataSource* source_ = nullptr;
  QLabel* matter_ = nullptr;
  QComboBox* state_ = nullptr;
  controls::TTzMemo* bypass_ = nullptr;
  QWidget* caption_block_ = nullptr;
  bool in_guard_ = false;
  class Observer;
  std::unique_ptr<Observer> observer_;
};

}  // namespace mw::matters
