#include "controls/interaction.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

namespace mw::controls {
namespace {

WidgetInteraction& RealInteraction() {
  static WidgetInteraction real;
  return real;
}

Interaction* installed = nullptr;
QPointer<QWidget> dialog_parent;

QWidget* Parent() { return dialog_parent ? dialog_parent.data() : QApplication::activeWindow(); }

QString Caption() {
  const QString name = QApplication::applicationDisplayName();
  return name.isEmpty() ? QApplication::applicationName() : name;
}

}  // namespace

void WidgetInteraction::Message(const QString& text) { QMessageBox::information(Parent(), Caption(), text); }

bool WidgetInteraction::Confirm(const QString& text) {
  return QMessageBox::question(Parent(), Caption(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

QString WidgetInteraction::Prompt(const QString& title, const QString& label, const QString& default_text) {
  bool ok = false;
  const QString text = QInputDialog::getText(Parent(), title, label, QLineEdit::Normal, default_text, &ok);
  return ok ? text : default_text;
}

QString WidgetInteraction::ChooseDirectory(const QString& start) {
  return QFileDialog::getExistingDirectory(Parent(), QString(), start);
}

int WidgetInteraction::ShowModal(QDialog* dialog) { return dialog->exec(); }

void WidgetInteraction::Error(const QString& caption, const QString& text) {
  QMessageBox::critical(Parent(), caption, text);
}

int WidgetInteraction::Ask(const QString& text, const QStringList& choices, int default_choice) {
  QMessageBox box(QMessageBox::Question, Caption(), text, QMessageBox::NoButton, Parent());
  std::vector<QAbstractButton*> buttons;
  for (const QString& choice : choices) buttons.push_back(box.addButton(choice, QMessageBox::ActionRole));
  if (default_choice >= 0 && default_choice < static_cast<int>(buttons.size())) {
    auto* safe = static_cast<QPushButton*>(buttons[static_cast<size_t>(default_choice)]);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
  }
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  }
  return default_choice;
}

Interaction& UI() { return installed ? *installed : RealInteraction(); }

void SetInteraction(Interaction* ui) { installed = ui; }

void SetDialogParent(QWidget* parent) { dialog_parent = parent; }

}  // namespace mw::controls
