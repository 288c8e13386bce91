// The main window: a frame around the general information screen, with the
// menus, tool bar and status bar from which every command starts.  It owns
// the matter session; commands live in their screens, the window routes them.
#pragma once

#include <QMainWindow>

#include "app/forms.h"
#include "matters/matter_shell.h"
#include "model/matter_session.h"
#include "model/review.h"

namespace mw::matters {
class TF_General;
}

namespace mw::app {

class TF_Main : public QMainWindow, public matters::MatterShell {
 public:
  TF_Main();
  ~TF_Main() override;

  // Start-up step 3: the embedded general information screen, whose show
  // step may already run the Open command.
  void CreateGeneral();
  matters::TF_General* General() const { return general_; }
  model::MatterSession& Session() { return session_; }

  // Show step: bounds, caption, Open command.
  void FormShow();

  void OpenCommand() override { Open1Click(); }
  void QuitProgram() override;
  bool QuitRequested() const { return quit_requested_; }

  // Commands.
  void New1Click() { Open1Click(); }
  void Open1Click();
  void Print1Click();
  void Exit1Click();
  void Family1Click() { RunForm(FormId::kFamily); }
  void Expenses1Click() { RunForm(FormId::kExpenses); }
  void GrossIncome1Click() { RunForm(FormId::kGrossIncome); }
  void Assets1Click() { RunForm(FormId::kAssets); }
  void Liabilities1Click() { RunForm(FormId::kLiabilities); }
  void Summary1Click() { RunForm(FormId::kSummary); }
  void Guidelines1Click() { RunForm(FormId::kGuidelines); }
  // The statement review of the current matter.
  void Review1Click();
  // The office's attorneys, for the certification (no matter needed).
  void Attorneys1Click();
  void NetworkPath1Click();
  void About1Click();
  void Contents1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  // The window's bounds as the show step sets them.
  QRect NormalBounds() const;
  void CentreDialog(QDialog* dialog) const;
  void RunForm(FormId id);
  // Guard 1, UpdateGeneral and guard 2 of the Forms commands; true when the
  // command may go on.
  bool Guards(FormId id);
  // Runs the screen of a review finding with its field in view; false for
  // the general screen, whose field then has the focus.
  bool OpenFinding(const model::Finding& finding);

  // The open matter; outlives the general screen bound to it.
  model::MatterSession session_;
  matters::TF_General* general_ = nullptr;
  bool shown_ = false;
  bool quit_requested_ = false;
};

}  // namespace mw::app
