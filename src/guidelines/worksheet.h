// The guideline worksheet as printed: every step of the calculation with its
// statute reference and the figures row used, in the statement's type (a
// serif face at 10 points on a Letter page), to the preview, a printer or a
// PDF file.
#pragma once

#include <QString>
#include <string>

#include "model/guidelines.h"

class QPrinter;
class QWidget;

namespace mw::guidelines_ui {

// What one worksheet shows: the matter (engine text), its inputs and either
// the result or why there is none.
struct Worksheet {
  std::string matter;
  model::guidelines::Inputs inputs;
  bool ok = false;
  model::guidelines::Result result;
  std::string error;
};

// Loads the figures table (FiguresPath) and works out the result for inputs.
Worksheet Work(const std::string& matter, const model::guidelines::Inputs& inputs);

// The worksheet as rich text: the title, a warning in a box when the figures
// are out of date, the results, then every section's lines.
QString WorksheetHtml(const Worksheet& sheet);
// The results in a small table, for the screen and the worksheet.
QString SummaryHtml(const model::guidelines::Result& result);
// The steps alone, for the screen.
QString StepsHtml(const model::guidelines::Result& result);

// Writes the worksheet to a PDF file (PDF/A-1b, as the statement).  Refuses
// a file that exists and holds data.  False with *error set on failure.
bool WriteWorksheetPdf(const Worksheet& sheet, const QString& path, QString* error);
// Lays the worksheet out on printer.
void PrintWorksheet(const Worksheet& sheet, QPrinter* printer);
// The print preview, from which it can be printed.
void PreviewWorksheet(QWidget* parent, const Worksheet& sheet);
// The print dialog, then the printer.
void PrintWorksheetDialog(QWidget* parent, const Worksheet& sheet);

// marrowick --worksheet-pdf OUT --matter NAME: the named matter's worksheet
// to a PDF file without a window.  0 on success, else non-zero with *error.
int WorksheetToPdf(const std::string& matter_utf8, const QString& pdf_file, QString* error);

}  // namespace mw::guidelines_ui
