#include "controls/interaction.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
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

// The chooser hands back the name of a directory that does not exist yet,
// so that the caller can offer to create it, where the plain chooser would
// refuse it.
class DirectoryChooser : public QFileDialog {
 public:
  DirectoryChooser(QWidget* parent, const QString& start) : QFileDialog(parent, QString(), start) {
    setObjectName("DirectoryChooser");
    setFileMode(QFileDialog::Directory);
    setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  }

  // The directory chosen: the one typed, else the one selected.
  QString Chosen() const {
    if (!typed_.isEmpty()) return typed_;
    const QStringList chosen = selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.front());
  }

 protected:
  void accept() override {
    const auto* entry = findChild<QLineEdit*>("fileNameEdit");
    const QString text = entry != nullptr ? entry->text().trimmed() : QString();
    if (!text.isEmpty()) {
      const QString path = QDir::cleanPath(directory().absoluteFilePath(text));
      if (!QFileInfo::exists(path)) {
        typed_ = path;
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  QString typed_;
};

QString Caption() {
  const QString name = QApplication::applicationDisplayName();
  return name.isEmpty() ? QApplication::applicationName() : name;
}

}  // namespace

int EntryWidth(const QLineEdit* entry, int chars) {
  // Capital letters, as names are often typed, are wider than the average.
  return EntryWidthFor(entry, QString(chars, QLatin1Char('N')));
}

int EntryWidthFor(const QLineEdit* entry, const QString& sample) {
  QStyleOptionFrame option;
  option.initFrom(entry);
  option.lineWidth = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, entry);
  const QMargins margins = entry->textMargins();
  const int inner = entry->fontMetrics().horizontalAdvance(sample) + 4 + margins.left() + margins.right();
  return entry->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, entry->height()), entry).width();
}

void WidgetInteraction::Message(const QString& text) { QMessageBox::information(Parent(), Caption(), text); }

bool WidgetInteraction::Confirm(const QString& text, ConfirmStyle style) {
  const auto yes = style.ok_cancel ? QMessageBox::Ok : QMessageBox::Yes;
  const auto no = style.ok_cancel ? QMessageBox::Cancel : QMessageBox::No;
  return QMessageBox::question(Parent(), Caption(), text, yes | no, style.default_no ? no : yes) == yes;
}

QString WidgetInteraction::Prompt(const QString& title, const QString& label, const QString& default_text,
                                  PromptStyle style) {
  QInputDialog dialog(Parent());
  dialog.setWindowTitle(title);
  dialog.setLabelText(label);
  dialog.setInputMode(QInputDialog::TextInput);
  if (!style.default_as_hint) dialog.setTextValue(default_text);
  if (auto* entry = dialog.findChild<QLineEdit*>()) {
    if (style.default_as_hint) entry->setPlaceholderText(default_text);
    if (style.width_chars > 0) entry->setMinimumWidth(EntryWidth(entry, style.width_chars));
  }
  return dialog.exec() == QDialog::Accepted ? dialog.textValue() : default_text;
}

QString WidgetInteraction::ChooseDirectory(const QString& start) {
  DirectoryChooser chooser(Parent(), start);
  return chooser.exec() == QDialog::Accepted ? chooser.Chosen() : QString();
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
