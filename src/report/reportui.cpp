#include "report/reportui.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace mw::report {

WidgetReportUi::~WidgetReportUi() { delete status_; }

int WidgetReportUi::ShowModal(QDialog* dialog) { return dialog->exec(); }

void WidgetReportUi::Status(const QString& text) {
  if (!status_) {
    status_ = new QDialog(QApplication::activeWindow());
    status_->setObjectName("ReportStatus");
    status_->setWindowTitle("Report Status");
    auto* layout = new QVBoxLayout(status_);
    auto* label = new QLabel(status_);
    label->setObjectName("status");
    label->setMinimumWidth(240);
    layout->addWidget(label);
  }
  status_->findChild<QLabel*>("status")->setText(text);
  status_->show();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WidgetReportUi::StatusDone() {
  if (status_) status_->hide();
}

}  // namespace mw::report
