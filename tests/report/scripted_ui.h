// Stands in for the report's windows: each modal dialog is handed to
// `on_modal`, status lines are collected.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "report/reportui.h"

namespace mw::testing {

class ScriptedUi : public report::ReportUi {
 public:
  int ShowModal(QDialog* dialog) override {
    titles.push_back(dialog->windowTitle());
    return on_modal ? on_modal(dialog) : QDialog::Rejected;
  }
  void Status(const QString& text) override { status.push_back(text); }
  void StatusDone() override {}

  std::function<int(QDialog*)> on_modal;
  QStringList titles;
  QStringList status;
};

}  // namespace mw::testing
