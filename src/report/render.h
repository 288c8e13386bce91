#pragma once

// Sends laid-out pages to a device: a PDF file or a printer.

#include <QString>
#include <functional>

class QPrinter;

namespace mw::report {

class Layout;

// Called before each page is drawn, with its 1-based number.
using PageProgress = std::function<void(int page)>;

// Writes every page to a PDF/A-1b file, US letter, text kept as text. False
// when the file cannot be written.
bool WritePdf(const Layout& layout, const QString& path, const PageProgress& progress = {});

// Prints every page (or the printer's page range) on the printer as it is set up.
bool PrintPages(const Layout& layout, QPrinter& printer, const PageProgress& progress = {});

// Sets the printer up for the statement: letter, whole page, scale 100, job title.
void PreparePrinter(QPrinter& printer, const QString& job_title);

}  // namespace mw::report
