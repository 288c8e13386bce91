#include "report/outputdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mw::report {

OutputDialog::OutputDialog(const OutputOptions& initial, QWidget* parent) : QDialog(parent) {
  setObjectName("OutputOptions");
  setWindowTitle("Output Options");
  auto* layout = new QVBoxLayout(this);

  auto* where = new QGroupBox("Output to", this);
  auto* where_layout = new QVBoxLayout(where);
  printer_ = new QRadioButton("&Printer", where);
  printer_->setObjectName("printer");
  preview_ = new QRadioButton("Pre&view", where);
  preview_->setObjectName("preview");
  file_ = new QRadioButton("&File", where);
  file_->setObjectName("file");
  where_layout->addWidget(printer_);
  where_layout->addWidget(preview_);
  where_layout->addWidget(file_);
  layout->addWidget(where);

  auto* file_box = new QGroupBox("File", this);
  auto* form = new QFormLayout(file_box);
  format_ = new QComboBox(file_box);
  format_->setObjectName("format");
  format_->addItem(kPdfFormatName, kPdfPattern);
  form->addRow("Format:", format_);
  auto* name_row = new QHBoxLayout;
  file_name_ = new QLineEdit(initial.file_name, file_box);
  file_name_->setObjectName("fileName");
  browse_ = new QPushButton("...", file_box);
  browse_->setObjectName("browse");
  name_row->addWidget(file_name_);
  name_row->addWidget(browse_);
  form->addRow("File name:", name_row);
  layout->addWidget(file_box);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName("ok");
  layout->addWidget(buttons);

  switch (initial.destination) {
    case Destination::Printer: printer_->setChecked(true); break;
    case Destination::Preview: preview_->setChecked(true); break;
    case Destination::File: file_->setChecked(true); break;
  }
  connect(printer_, &QRadioButton::toggled, this, &OutputDialog::UpdateState);
  connect(preview_, &QRadioButton::toggled, this, &OutputDialog::UpdateState);
  connect(file_, &QRadioButton::toggled, this, &OutputDialog::UpdateState);
  connect(file_name_, &QLineEdit::textChanged, this, &OutputDialog::UpdateState);
  connect(browse_, &QPushButton::clicked, this, &OutputDialog::Browse);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateState();
}

void OutputDialog::UpdateState() {
  const bool to_file = file_->isChecked();
  format_->setEnabled(to_file);
  file_name_->setEnabled(to_file);
  browse_->setEnabled(to_file);
  ok_->setEnabled(!to_file || !file_name_->text().trimmed().isEmpty());
}

void OutputDialog::Browse() {
  const QString filter = QString("%1 (%2)").arg(kPdfFormatName, kPdfPattern);
  const QString name = QFileDialog::getSaveFileName(this, "Output File", file_name_->text(), filter);
  if (!name.isEmpty()) file_name_->setText(name);
}

OutputOptions OutputDialog::Options() const {
  OutputOptions o;
  o.destination = printer_->isChecked() ? Destination::Printer
                  : file_->isChecked()  ? Destination::File
                                        : Destination::Preview;
  o.file_name = file_name_->text().trimmed();
  if (!o.file_name.isEmpty() && QFileInfo(o.file_name).suffix().isEmpty()) o.file_name += ".pdf";
  return o;
}

}  // namespace mw::report
