#pragma once

// An Interaction for tests: records every call and answers from queues set
// up beforehand, so command flows run without a nested event loop.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "controls/interaction.h"

namespace mw::controls {

class ScriptedInteraction : public Interaction {
 public:
  // What was asked, in order: "Message: ...", "Confirm: ...", "Prompt: ...",
  // "Directory: ...", "Modal: <objectName>", "Error: <caption>: ...",
  // "Ask: <text> [<choice>|<choice>...]".
  QStringList log;

  // Answers, taken from the front; when a queue is empty the default below applies.
  QList<bool> confirm_answers;              // default: true (Yes)
  QList<ConfirmStyle> confirm_styles;       // how each confirmation was put, in order
  QList<PromptStyle> prompt_styles;         // how each prompt was put, in order
  QList<QString> prompt_answers;            // default: the prompt's default text
  QList<QString> directory_answers;         // default: empty (cancelled)
  QList<int> choice_answers;                // default: the question's default choice
  // Called with the dialog instead of exec(); returns the result code.
  // Default: QDialog::Rejected without touching the dialog.
  std::function<int(QDialog*)> on_modal;

  void Message(const QString& text) override;
  bool Confirm(const QString& text, ConfirmStyle style = {}) override;
  QString Prompt(const QString& title, const QString& label, const QString& default_text,
                 PromptStyle style = {}) override;
  QString ChooseDirectory(const QString& start) override;
  int ShowModal(QDialog* dialog) override;
  void Error(const QString& caption, const QString& text) override;
  int Ask(const QString& text, const QStringList& choices, int default_choice) override;

  // The message texts only (Message and Error), in order.
  QStringList messages;
};

// Installs a ScriptedInteraction for the lifetime of the object.
class ScopedScriptedInteraction {
 public:
  ScopedScriptedInteraction();
  ~ScopedScriptedInteraction();
  ScopedScriptedInteraction(const ScopedScriptedInteraction&) = delete;
  ScopedScriptedInteraction& operator=(const ScopedScriptedInteraction&) = delete;
  ScriptedInteraction* operator->() { return &ui_; }
  ScriptedInteraction& operator*() { return ui_; }

 private:
  ScriptedInteraction ui_;
};

}  // namespace mw::controls
