// Printing the statement of the open matter: reopen its tables, restrict
// them to the matter, compute the total income, set the mark parameters and
// run the report "Marrowick".
#pragma once

#include <QString>
#include <string>

#include "model/matter_ops.h"
#include "model/statement_figures.h"

namespace mw::dataset {
class TTzDbf;
}
namespace mw::report {
class ReportEngine;
class ReportUi;
}  // namespace mw::report

namespace mw::printing {

struct PrintRequest {
  dataset::TTzDbf* general = nullptr;  // the general table of the matter session, on the matter
  std::string matter;                  // CurrentMatter (engine text)
  std::string data_path;
  std::string program_dir;             // where Reports/Marrowick.mrp is
  bool interactive = true;             // the engine's windows; else straight to pdf_file
  QString pdf_file;
  report::ReportUi* ui = nullptr;      // the windows' seam (tests)
  bool draft = false;                  // "DRAFT" at the head of every page
};

// Where the time of a print went, for the benchmarks: opening and
// positioning the tables, building Temp.MDX, and the report's layout and
// output.
struct PrintTiming {
  double tables_ms = 0;
  double temp_index_ms = 0;
  double layout_ms = 0;
};

struct PrintResult {
  bool ran = false;        // the report was executed
  bool output_ok = false;  // and its output was written
  int pages = 0;
  QString failure;         // what went wrong, for the user; empty on success
  int engine_code = 0;     // the engine's error code when it was an engine error
  PrintTiming timing;
  bool Ok() const { return ran && output_ok; }
};

// Steps 3 to 15 of the Print command (the guards and UpdateGeneral are the
// caller's).  Any failure ends the print with everything closed and removed
// (no partial file, no temporary file) and says what went wrong in failure;
// the caller shows it.
PrintResult PrintStatement(const PrintRequest& request);

// The total income of an income record (the matter layer's figure).
using model::TotalIncome;
// "#,##0.00" with the given separators.
QString FormatAmount(double value, QChar decimal_point, QChar thousands_separator);

// The jurat's blanks ("this 1st day of March, 2003") from the date the user
// typed, in the regional picture; all three empty when it is no date.
struct JuratDate {
  QString day, month, year;
};
JuratDate JuratDateOf(const std::string& typed);

// The file name Output Options offers: the statement's title with the
// matter's name, without characters a file name cannot hold.
QString DefaultPdfName(const std::string& matter_ansi);

// Hands the matter layer's figures to the report: each schedule's and the
// expenses' totals, the category totals, total assets, total liabilities
// and the net worth; the report adds nothing up itself.
void SetFigures(report::ReportEngine& engine, const model::StatementFigures& figures);

// Sets every mark parameter empty, then "X" where its field says so.
void SetMarks(report::ReportEngine& engine, dataset::TTzDbf& general, dataset::TTzDbf& family,
              dataset::TTzDbf* support);

}  // namespace mw::printing
