#pragma once

// The windows of the report engine (output choice, preview, print dialog,
// status) go through one ReportUi, so that tests and the program's own
// interaction layer can stand in for exec() and for the status window.

#include <QString>

class QDialog;
class QWidget;

namespace mw::report {

class ReportUi {
 public:
  virtual ~ReportUi() = default;
  // Shows the dialog modally; returns its result code (QDialog::Accepted/Rejected).
  virtual int ShowModal(QDialog* dialog) = 0;
  // Shows (or updates) the "Report Status" window with `text`.
  virtual void Status(const QString& text) = 0;
  // Hides the status window.
  virtual void StatusDone() = 0;
};

// The real one: exec() and a small modeless status window.
class WidgetReportUi : public ReportUi {
 public:
  ~WidgetReportUi() override;
  int ShowModal(QDialog* dialog) override;
  void Status(const QString& text) override;
  void StatusDone() override;

 private:
  QDialog* status_ = nullptr;
};

}  // namespace mw::report
