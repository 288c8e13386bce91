#include "report/reportengine.h"

#include <QDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include "report/evaluate.h"
#include "report/fieldcheck.h"
#include "report/layout.h"
#include "report/outputdialog.h"
#include "report/previewdialog.h"
#include "report/render.h"
#include "report/reportui.h"

namespace mw::report {

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

void ReportEngine::SetProjectFile(const QString& path) {
  QString p = path;
  // Only the file name decides: a dot in a folder name is not an extension.
  if (!QFileInfo(p).fileName().contains('.')) p += ".mrp";
  if (p != project_file_) {
    open_ = false;
    project_ = Project();
  }
  project_file_ = p;
}

void ReportEngine::Open() {
  if (!QFileInfo(project_file_).isFile())
    throw ReportError("The following reporting project does not exist:\n\"" + project_file_ + "\"");
  project_ = LoadProject(project_file_);
  open_ = true;
}

bool ReportEngine::HasReport(const QString& report_name) {
  if (!open_) Open();
  return project_.Find(report_name) != nullptr;
}

void ReportEngine::Close() {
  open_ = false;
  project_ = Project();
  params_.clear();
  figures_.clear();
  totals_.clear();
  group_totals_.clear();
  page_mark_.clear();
}

void ReportEngine::SetGroupTotal(const QString& connection, const QString& group, double total) {
  group_totals_.insert(GroupKey(connection, group), total);
}

void ReportEngine::SetParameter(const QString& name, const QString& value) {
  if (value.isEmpty())
    params_.remove(name);
  else
    params_.insert(name, value);
}

void ReportEngine::AddConnection(DataConnection* connection) {
  if (connection) connections_.insert(connection->Name(), connection);
}

void ReportEngine::RemoveConnection(const QString& name) { connections_.remove(name); }

void ReportEngine::ClearConnections() { connections_.clear(); }

ReportUi& ReportEngine::Ui() {
  if (ui_) return *ui_;
  if (!real_ui_) real_ui_ = std::make_unique<WidgetReportUi>();
  return *real_ui_;
}

void ReportEngine::Execute(const QString& report_name) {
  if (!open_) Open();
  const Node* report = project_.Find(report_name);
  if (!report) return;
  CheckFields(*report, connections_);

  OutputOptions options = output_;
  if (interactive_) {
    OutputDialog dialog(options);
    if (Ui().ShowModal(&dialog) != QDialog::Accepted) return;
    options = dialog.Options();
  }

  EvalInput input{params_, connections_, numbers_, figures_, totals_, group_totals_};
  Document doc = Evaluate(*report, input);
  if (doc.title.isEmpty()) doc.title = JobTitle();
  if (!page_mark_.isEmpty()) {
    Para mark;
    mark.align = Align::Right;
    mark.runs.push_back(Run{page_mark_, true});
    doc.page_header.insert(doc.page_header.begin(), mark);
  }
  std::function<void(int)> generating;
  if (interactive_)
    generating = [this](int page) { Ui().Status(QString("Generating page %p").replace("%p", QString::number(page))); };
  Layout layout(std::move(doc), PageGeometry(), generating);
  last_pages_ = layout.PageCount();
  if (interactive_) Ui().StatusDone();
  last_ok_ = true;
  Send(layout, options);
}

void ReportEngine::Send(const Layout& layout, const OutputOptions& options) {
  PageProgress progress;
  if (interactive_)
    progress = [this](int page) { Ui().Status(QString("Printing page %p").replace("%p", QString::number(page))); };
  switch (options.destination) {
    case Destination::File:
      last_ok_ = WritePdf(layout, options.file_name, progress);
      break;
    case Destination::Printer:
      if (interactive_) Print(layout);
      break;
    case Destination::Preview:
      if (interactive_) {
        PreviewDialog preview(layout, [this, &layout] { Print(layout); });
        Ui().ShowModal(&preview);
      }
      break;
  }
  if (interactive_) Ui().StatusDone();
}

void ReportEngine::Print(const Layout& layout) {
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer, JobTitle());
  QPrintDialog dialog(&printer);
  dialog.setWindowTitle("Print");
  if (Ui().ShowModal(&dialog) != QDialog::Accepted) return;
  PreparePrinter(printer, JobTitle());
  last_ok_ = PrintPages(layout, printer, [this](int page) {
    Ui().Status(QString("Printing page %p").replace("%p", QString::number(page)));
  });
  Ui().StatusDone();
}

}  // namespace mw::report
