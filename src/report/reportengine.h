#pragma once

// The report engine as the program uses it, in calling order:
//   SetProjectFile(path)   ".mrp" is added to a file name without an extension
//   Open()                 throws ReportError when the project does not exist or is not one
//   SetParameter(n, v)     the empty text removes the parameter
//   Execute("Marrowick")   opens if needed; an unknown report name does nothing;
//                          otherwise checks that every field it names exists
//                          (ReportError), asks for the output, lays the report
//                          out and sends it
//   Close()
// Data connections are bound by name with AddConnection before Execute.

#include <QMap>
#include <QString>
#include <memory>

#include "report/dataconnection.h"
#include "report/numberformat.h"
#include "report/outputoptions.h"
#include "report/project.h"
#include "report/reporterror.h"

class QPrinter;

namespace mw::report {

class Layout;
class ReportUi;

class ReportEngine {
 public:
  ReportEngine();
  ~ReportEngine();
  ReportEngine(const ReportEngine&) = delete;
  ReportEngine& operator=(const ReportEngine&) = delete;

  void SetProjectFile(const QString& path);
  const QString& ProjectFile() const { return project_file_; }

  void Open();
  bool IsOpen() const { return open_; }
  // Whether the project holds a report of that name (opens it if needed).
  bool HasReport(const QString& report_name);
  void Close();

  // Parameters are cleared by Close, so that no value outlives one run.
  void SetParameter(const QString& name, const QString& value);
  QString Parameter(const QString& name) const { return params_.value(name); }
  const QMap<QString, QString>& Parameters() const { return params_; }

  // Figures the program computed, cleared by Close like the parameters:
  // a number the project reads as {var:name} (a <let> of that name keeps
  // it), the total of every table over a connection, and the total of one
  // group of such a table.  The report shows them instead of adding up.
  void SetFigure(const QString& name, double value) { figures_.insert(name, value); }
  void SetTotal(const QString& connection, double total) { totals_.insert(connection, total); }
  void SetGroupTotal(const QString& connection, const QString& group, double total);

  // Binds `connection` (not owned) under its Name(), replacing one of the same name.
  void AddConnection(DataConnection* connection);
  void RemoveConnection(const QString& name);
  void ClearConnections();

  void Execute(const QString& report_name);

  // Where output goes when the user is not asked (and what the Output
  // Options window starts with): preview unless set otherwise.
  OutputOptions& Output() { return output_; }
  // Interactive (the default): Output Options, Report Status and Report
  // Preview windows. Non-interactive: straight to Output(), no window at all
  // (a preview destination then produces nothing).
  void SetInteractive(bool interactive) { interactive_ = interactive; }
  // The windows' seam; nullptr restores the real one. Not owned.
  void SetUi(ReportUi* ui) { ui_ = ui; }
  void SetNumberFormat(const NumberFormat& format) { numbers_ = format; }
  // A word printed in bold at the head of every page ("DRAFT"); empty for
  // none.  Cleared by Close, like the parameters.
  void SetPageMark(const QString& mark) { page_mark_ = mark; }
  static QString JobTitle() { return QStringLiteral("Statement Report"); }

  // Pages of the last report generated (0 before any).
  int LastPageCount() const { return last_pages_; }
  // False when the last Execute could not write its file or print.
  bool LastOutputOk() const { return last_ok_; }

 private:
  ReportUi& Ui();
  void Send(const Layout& layout, const OutputOptions& options);
  void Print(const Layout& layout);

  QString project_file_;
  Project project_;
  bool open_ = false;
  QMap<QString, QString> params_;
  QMap<QString, double> figures_, totals_, group_totals_;
  QMap<QString, DataConnection*> connections_;
  OutputOptions output_;
  bool interactive_ = true;
  ReportUi* ui_ = nullptr;
  std::unique_ptr<ReportUi> real_ui_;
  NumberFormat numbers_;
  QString page_mark_;
  int last_pages_ = 0;
  bool last_ok_ = true;
};

}  // namespace mw::report
