// The Print command of the main window and the print to a PDF file without
// a window (marrowick --print-pdf OUT --matter NAME).
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace mw::model {
class MatterSession;
}

namespace mw::printing {

// Runs the print for the session's current matter (the caller has run the
// guard and stored the general record); a failure ends it quietly.
void Print1Click(QWidget* parent, model::MatterSession& session);

// Prints the statement of the named matter to pdf_file.  0 on success, else
// a non-zero status with *error saying why.
int PrintMatterToPdf(const std::string& matter, const QString& pdf_file, QString* error);

}  // namespace mw::printing
