#pragma once

// Every message box, confirmation, text prompt, directory chooser and modal
// show of the screens goes through one Interaction, so that tests can install
// a scripted one and drive whole command flows without nested event loops.

#include <QString>
#include <QStringList>

class QDialog;
class QLineEdit;
class QWidget;

namespace mw::controls {

// How a confirmation is put: its buttons and the one Enter presses.
struct ConfirmStyle {
  bool ok_cancel = false;   // OK and Cancel instead of Yes and No
  bool default_no = false;  // Enter answers No (Cancel): for what cannot be undone
};

// How a text prompt is put.
struct PromptStyle {
  int width_chars = 0;           // the entry shows at least this many characters
  bool default_as_hint = false;  // the default text is a grey hint, not text Enter would accept
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // An information box with an OK button.
  virtual void Message(const QString& text) = 0;
  // A question with Yes and No (or OK and Cancel); true for Yes (OK).
  virtual bool Confirm(const QString& text, ConfirmStyle style = {}) = 0;
  // A one-line text prompt; Cancel returns default_text unchanged.
  virtual QString Prompt(const QString& title, const QString& label, const QString& default_text,
                         PromptStyle style = {}) = 0;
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
  bool Confirm(const QString& text, ConfirmStyle style = {}) override;
  QString Prompt(const QString& title, const QString& label, const QString& default_text,
                 PromptStyle style = {}) override;
  QString ChooseDirectory(const QString& start) override;
  int ShowModal(QDialog* dialog) override;
  void Error(const QString& caption, const QString& text) override;
  int Ask(const QString& text, const QStringList& choices, int default_choice) override;
};

// The installed Interaction; a WidgetInteraction until SetInteraction is called.
Interaction& UI();
// Installs `ui` (not owned; nullptr restores the real one).
void SetInteraction(Interaction* ui);

// The width an entry needs to show chars characters of a name in full.
int EntryWidth(const QLineEdit* entry, int chars);
// The width an entry needs to show `sample` in full, frame and margins included.
int EntryWidthFor(const QLineEdit* entry, const QString& sample);

// The window message boxes are parented to (the active window when null).
void SetDialogParent(QWidget* parent);

}  // namespace mw::controls
