#pragma once

#include <QString>

namespace mw::report {

enum class Destination { Preview, Printer, File };

struct OutputOptions {
  Destination destination = Destination::Preview;
  QString file_name;  // for Destination::File; ".pdf" is added when it has no extension
};

inline const QString kPdfFormatName = QStringLiteral("Portable Document Format (PDF)");
inline const QString kPdfPattern = QStringLiteral("*.pdf");

}  // namespace mw::report
