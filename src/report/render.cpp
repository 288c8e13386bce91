#include "report/render.h"

#include <QBuffer>
#include <QSaveFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "report/layout.h"

namespace mw::report {
namespace {

// Draws pages on a paged device whose whole page is paintable; the painter is
// scaled so that one unit is one point.
bool DrawPages(const Layout& layout, QPagedPaintDevice& device, QPainter& painter, int from, int to,
               const PageProgress& progress) {
  const double scale = device.logicalDpiX() / 72.0;
  for (int i = from; i <= to; ++i) {
    if (progress) progress(i + 1);
    if (i > from && !device.newPage()) return false;
    painter.save();
    painter.scale(scale, device.logicalDpiY() / 72.0);
    layout.DrawPage(painter, i);
    painter.restore();
  }
  return true;
}

QPageLayout LetterPage() {
  return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

}  // namespace

bool WritePdf(const Layout& layout, const QString& path, const PageProgress& progress) {
  // QPdfWriter reports no failure to write its file: the document is made in
  // memory, then written through a file that takes the name only once all
  // of it is on the disk.  A full disk, a write or close error or a missing
  // folder leaves neither a partial PDF nor the temporary file.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(72);  // one unit, one point
    writer.setPageLayout(LetterPage());
    writer.setTitle(layout.Title());
    writer.setCreator("Marrowick");
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const bool drawn = DrawPages(layout, writer, painter, 0, layout.PageCount() - 1, progress);
    if (!painter.end() || !drawn) return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

void PreparePrinter(QPrinter& printer, const QString& job_title) {
  printer.setPageLayout(LetterPage());
  printer.setFullPage(true);
  printer.setDocName(job_title);
}

bool PrintPages(const Layout& layout, QPrinter& printer, const PageProgress& progress) {
  int from = 0, to = layout.PageCount() - 1;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = std::max(0, printer.fromPage() - 1);
    to = std::min(to, printer.toPage() - 1);
  }
  if (from > to) return true;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const bool ok = DrawPages(layout, printer, painter, from, to, progress);
  return painter.end() && ok;
}

}  // namespace mw::report
