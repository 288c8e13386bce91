#pragma once

// Every message box, confirmation, text prompt, directory chooser and modal
// show of the screens goes through one Interaction, so that tests can install
// a scripted one and drive whole command flows without nested event loops.

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace mw::controls {

class Interaction {
 public:
  virtual ~Interaction() = default;

  // An information box with an OK button.
  virtual void Message(const QString& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(const QString& text) = 0;
  // A one-line text prompt; Cancel returns default_text unchanged.
  virtual QString Prompt(const QString& title, const QString& label, const QString& default_text) = 0;
  // A directory chooser; empty when cancelled.
  virtual QString ChooseDirectory(const QString& start) = 0;
  // Shows the dialog modally and returns its result code (QDialog::Accepted/Rejected).
  virtual int ShowModal(QDialog* dialog) = 0;
  // An error box with its own caption and an OK button.
  virtual void Error(const QString& caption, const QString& text) = 0;
  // A question answered by one of the choices (button texts); Enter and
  // Escape take default_choice.  Returns the index of the choice taken.
  virtual int Ask(const QString& text, const QStringList& choices, int default_choice) = 0;
};

// The real one: QMessageBox, QInputDialog, QFileDialog and exec().
class WidgetInteraction : public Interaction {
 public:
  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  QString Prompt(const QString& title, const QString& label, const QString& default_text) override;
  QString ChooseDirectory(const QString& start) override;
  int ShowModal(QDialog* dialog) override;
  void Error(const QString& caption, const QString& text) override;
  int Ask(const QString& text, const QStringList& choices, int default_choice) override;
};

// The installed Interaction; a WidgetInteraction until SetInteraction is called.
Interaction& UI();
// Installs `ui` (not owned; nullptr restores the real one).
void SetInteraction(Interaction* ui);

// The window message boxes are parented to (the active window when null).
void SetDialogParent(QWidget* parent);

}  // namespace mw::controls
