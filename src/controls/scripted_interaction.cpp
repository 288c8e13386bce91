#include "controls/scripted_interaction.h"

namespace mw::controls {

void ScriptedInteraction::Message(const QString& text) {
  log << QStringLiteral("Message: ") + text;
  messages << text;
}

bool ScriptedInteraction::Confirm(const QString& text, ConfirmStyle style) {
  log << QStringLiteral("Confirm: ") + text;
  confirm_styles << style;
  return confirm_answers.isEmpty() ? true : confirm_answers.takeFirst();
}

QString ScriptedInteraction::Prompt(const QString& title, const QString& label, const QString& default_text,
                                    PromptStyle style) {
  log << QStringLiteral("Prompt: ") + title + QStringLiteral(": ") + label;
  prompt_styles << style;
  return prompt_answers.isEmpty() ? default_text : prompt_answers.takeFirst();
}

QString ScriptedInteraction::ChooseDirectory(const QString& start) {
  log << QStringLiteral("Directory: ") + start;
  return directory_answers.isEmpty() ? QString() : directory_answers.takeFirst();
}

int ScriptedInteraction::ShowModal(QDialog* dialog) {
  log << QStringLiteral("Modal: ") + dialog->objectName();
  return on_modal ? on_modal(dialog) : QDialog::Rejected;
}

void ScriptedInteraction::Error(const QString& caption, const QString& text) {
  log << QStringLiteral("Error: ") + caption + QStringLiteral(": ") + text;
  messages << text;
}

int ScriptedInteraction::Ask(const QString& text, const QStringList& choices, int default_choice) {
  log << QStringLiteral("Ask: ") + text + QStringLiteral(" [") + choices.join(QLatin1Char('|')) + QLatin1Char(']');
  return choice_answers.isEmpty() ? default_choice : choice_answers.takeFirst();
}

ScopedScriptedInteraction::ScopedScriptedInteraction() { SetInteraction(&ui_); }

ScopedScriptedInteraction::~ScopedScriptedInteraction() { SetInteraction(nullptr); }

}  // namespace mw::controls
