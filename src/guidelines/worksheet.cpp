#include "guidelines/worksheet.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "controls/interaction.h"
#include "controls/textbridge.h"
#include "model/datapath.h"
#include "model/guideline_record.h"
#include "platform/codepage.h"

namespace mw::guidelines_ui {
namespace {

namespace g = model::guidelines;

// The statement's face and size.
constexpr char kFont[] = "'Times New Roman', 'Liberation Serif', 'Nimbus Roman', 'DejaVu Serif', serif";

QString E(const std::string& utf8) { return QString::fromStdString(utf8).toHtmlEscaped(); }
QString M(g::Cents c) { return QString::fromStdString(g::FormatCents(c)); }

QString Party(g::Party p) { return QString::fromLatin1(g::PartyName(p)); }

// The text document keeps 2 cm of its own inside these, an inch in all.
QPageLayout WorksheetPage() {
  return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                     QPageLayout::Point);
}

void Prepare(QPrinter& printer) {
  printer.setPageLayout(WorksheetPage());
  printer.setDocName("Guideline worksheet");
}

constexpr char kSummaryTable[] = "width='100%' border='1' cellspacing='0' cellpadding='4'";
constexpr char kStepsTable[] = "width='100%' border='1' cellspacing='0' cellpadding='3'";
constexpr char kSectionHeading[] = "margin-top:10px; margin-bottom:3px";

// A piece of the worksheet in print order: text that may run on over a page
// break, or a table, whose rows may not, with the heading that stays with it.
struct Part {
  QString text;           // free text; a table has none
  QString heading;        // the heading paragraph's content, if any
  QString heading_style;
  QString table;          // the table's attributes
  QString table_style;
  QStringList rows;       // <tr>...</tr> each
};

Part Text(const QString& html) { return Part{html, {}, {}, {}, {}, {}}; }

QStringList SummaryRows(const g::Result& r) {
  QStringList rows;
  auto row = [&rows](const QString& what, const QString& ref, const QString& text) {
    rows << "<tr><td width='32%'><b>" + what + "</b><br/><i>" + ref + "</i></td><td>" + text + "</td></tr>";
  };
  const QString payor = Party(r.maintenance_payor);
  const QString payee = Party(r.maintenance_payor == g::Party::kDeponent ? g::Party::kOtherParty : g::Party::kDeponent);
  const QString maint = r.maintenance > 0 ? M(r.maintenance) + " a year, " + M(r.maintenance_monthly) +
                                                " a month, paid by the " + payor + " to the " + payee
                                          : QString("None on the guidelines");
  row("Temporary maintenance", "DRL § 236(B)(5-a)", maint);
  QString duration = "Advisory duration: not worked out (dates missing)";
  if (r.duration_known) {
    duration = QString("Advisory duration: %1 to %2 months").arg(r.duration_low_months).arg(r.duration_high_months);
  }
  QString post = maint;
  if (r.post_differs) {
    const QString post_payee = Party(r.post_payor == g::Party::kDeponent ? g::Party::kOtherParty : g::Party::kDeponent);
    post = r.post_maintenance > 0 ? M(r.post_maintenance) + " a year, " + M(r.post_maintenance_monthly) +
                                        " a month, paid by the " + Party(r.post_payor) + " to the " + post_payee +
                                        " (counting income from distributed property)"
                                  : QString("None on the guidelines (counting income from distributed property)");
  }
  row("Post-divorce maintenance", "DRL § 236(B)(6)", post + "<br/>" + duration);
  if (r.child_support) {
    const QString ncp = Party(r.non_custodial);
    row("Child support", "DRL § 240(1-b); FCA § 413(1)",
        M(r.child_support_annual) + " a year, " + M(r.child_support_monthly) + " a month, paid by the " + ncp +
            "<br/>Pro rata shares of the basic obligation: deponent " + M(r.basic_share[0]) + ", other party " +
            M(r.basic_share[1]));
  } else {
    row("Child support", "DRL § 240(1-b); FCA § 413(1)", "No children entered");
  }
  return rows;
}

// Every section: its title as the heading, its lines numbered on from the
// section before.
std::vector<Part> StepParts(const g::Result& r) {
  std::vector<Part> parts;
  int line = 0;
  for (const g::Section& s : r.sections) {
    Part part{{}, "<b>" + E(s.title) + "</b>", kSectionHeading, kStepsTable, {}, {}};
    for (const g::Step& step : s.steps) {
      ++line;
      part.rows << "<tr><td width='5%' align='right'>" + QString::number(line) + "</td><td width='55%'>" +
                       E(step.text) + "</td><td width='22%'><i>" + E(step.reference) +
                       "</i></td><td width='18%' align='right'>" + (step.amount ? M(*step.amount) : QString()) +
                       "</td></tr>";
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

std::vector<Part> WorksheetParts(const Worksheet& sheet) {
  std::vector<Part> parts;
  parts.push_back(Text(
      QString("<p align='center' style='font-size: 13pt'><b>MAINTENANCE AND CHILD SUPPORT GUIDELINE WORKSHEET</b></p>"
              "<p align='center'><i>DRL § 236(B)(5-a) and (6); DRL § 240(1-b); FCA § 413(1)</i></p>"
              "<p><b>Matter:</b> ") +
      controls::ToQString(sheet.matter).toHtmlEscaped() + "&nbsp;&nbsp;&nbsp;<b>Calculation date:</b> " +
      E(g::FormatYmd(sheet.inputs.date)) + "</p>"));
  if (!sheet.ok) {
    parts.push_back(Part{{}, {}, {}, "width='100%' border='2' cellpadding='6' cellspacing='0'", {},
                         {"<tr><td><b>NO RESULT: " + E(sheet.error) + "</b></td></tr>"}});
    return parts;
  }
  const g::Result& r = sheet.result;
  if (!r.figures_warning.empty()) {
    parts.push_back(Part{{}, {}, {}, "width='100%' border='2' cellpadding='6' cellspacing='0'", "border-color:#b00000",
                         {"<tr><td><span style='color:#b00000; font-size:11pt'><b>WARNING: FIGURES MAY BE OUT OF "
                          "DATE.</b></span> <b>" +
                          E(r.figures_warning) + "</b></td></tr>"}});
  }
  QString notes;
  for (const std::string& note : r.notes) notes += "<p><b>Note:</b> " + E(note) + "</p>";
  if (!notes.isEmpty()) parts.push_back(Text(notes));
  parts.push_back(Part{{}, "<b>RESULTS</b>", "margin-top:8px", kSummaryTable, {}, SummaryRows(r)});
  for (Part& part : StepParts(r)) parts.push_back(std::move(part));
  parts.push_back(Text(
      "<p style='font-size:8.5pt; margin-top:10px'><i>Amounts are yearly unless a line says otherwise, kept in "
      "whole cents. Each percentage and each pro rata share is rounded to the nearest cent (half a cent up) and "
      "later lines use the rounded figures, so every line follows from the lines above it; a monthly amount is "
      "the yearly amount divided by 12, rounded the same way. The percentages shown beside pro rata shares are "
      "rounded for reading only. Income above a cap and any deviation from the guideline amounts are for the "
      "court under the statute's factors. The maintenance self-support adjustment (DRL § 236(B)(5-a)(d), (6)(d)) "
      "and the advisory duration (DRL § 236(B)(6)(f)) are applied as the courts' and the bar's published "
      "accounts of the statute state them; check them against the statute's current text.</i></p>"));
  return parts;
}

// Where the printed worksheet turns the page before its time: before a row
// of a table (its number among the tables, the row's number in it).  Before
// the first row means before the table's heading when it has one.
using Break = std::pair<int, int>;

// One <table> as written: which table and which of its rows it starts with
// (a table runs on in another after each break), and whether its heading
// stands right before it.
struct Piece {
  int table;
  int first_row;
  bool heading;
};

QString Tag(const QString& element, const QString& attributes, const QString& style) {
  QString tag = "<" + element;
  if (!attributes.isEmpty()) tag += " " + attributes;
  if (!style.isEmpty()) tag += " style='" + style + "'";
  return tag + ">";
}

// The worksheet's markup, each table closed and begun again before the rows
// in breaks (so that each page's part has its own border); pieces, when
// given, gets the tables as written.
QString Assemble(const std::vector<Part>& parts, const std::set<Break>& breaks, std::vector<Piece>* pieces) {
  QString html = QString("<html><body style=\"font-family: %1; font-size: 10pt\">").arg(kFont);
  int table = 0;
  for (const Part& part : parts) {
    if (part.table.isEmpty()) {
      html += part.text;
      continue;
    }
    if (!part.heading.isEmpty()) html += Tag("p", {}, part.heading_style) + part.heading + "</p>";
    if (part.rows.isEmpty()) continue;
    for (int row = 0; row < part.rows.size(); ++row) {
      if (row == 0 || breaks.count({table, row})) {
        if (row > 0) html += "</table>";
        html += Tag("table", part.table, part.table_style);
        if (pieces) pieces->push_back(Piece{table, row, row == 0 && !part.heading.isEmpty()});
      }
      html += part.rows[row];
    }
    html += "</table>";
    ++table;
  }
  return html + "</body></html>";
}

// The resolution the document's lengths are meant at: the text layout
// scales them from it to the printer's.
int SourceDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : 100;
}

// The 2 cm the document keeps inside the page's own margins, in the
// document's lengths.
int DocumentMargin() { return int((2 / 2.54) * SourceDpi()); }

// A top-level table of the laid-out document and the block right before it
// (invalid when an empty block or none stands there).
struct Found {
  QTextTable* table;
  QTextBlock before;
};

std::vector<Found> Tables(const QTextDocument& doc) {
  std::vector<Found> found;
  QTextBlock before;
  for (QTextFrame::iterator it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* frame = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(frame)) found.push_back({table, before});
      before = QTextBlock();
    } else if (it.currentBlock().length() > 1) {
      before = it.currentBlock();
    }
  }
  return found;
}

// The first and the last page (from 0) the block's lines are printed on.
std::pair<int, int> Pages(const QTextDocument& doc, const QTextBlock& block) {
  const qreal height = doc.pageSize().height();
  const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
  const QTextLayout* layout = block.layout();
  int first = int(top / height), last = first;
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    const int page = int((top + line.y() + line.height() / 2) / height);
    first = i == 0 ? page : std::min(first, page);
    last = i == 0 ? page : std::max(last, page);
  }
  return {first, last};
}

std::pair<int, int> RowPages(const QTextDocument& doc, QTextTable* table, int row) {
  std::pair<int, int> pages{-1, -1};
  for (int column = 0; column < table->columns(); ++column) {
    const QTextTableCell cell = table->cellAt(row, column);
    if (!cell.isValid() || cell.row() != row || cell.column() != column) continue;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
      if (!it.currentBlock().isValid()) continue;
      const std::pair<int, int> p = Pages(doc, it.currentBlock());
      pages.first = pages.first < 0 ? p.first : std::min(pages.first, p.first);
      pages.second = std::max(pages.second, p.second);
    }
  }
  return pages;
}

// The first place, not yet in breaks, where the laid-out document cuts a row
// in two, moves a row to the next page away from the rows above it in the
// same table, or leaves a table's heading at the foot of a page.
std::optional<Break> FirstFault(const QTextDocument& doc, const std::vector<Piece>& pieces,
                                const std::vector<Found>& found, const std::set<Break>& breaks) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    int top = 0;
    for (int row = 0; row < found[i].table->rows(); ++row) {
      const auto [first, last] = RowPages(doc, found[i].table, row);
      const Break here{piece.table, piece.first_row + row};
      if (row == 0) {
        top = first;
        const bool orphan = piece.heading && found[i].before.isValid() && Pages(doc, found[i].before).second < top;
        if ((orphan || first != last) && !breaks.count(here)) return here;
      } else if ((first != last || first != top) && !breaks.count(here)) {
        return here;
      }
    }
  }
  return std::nullopt;
}

// The worksheet laid out on device's pages as it prints: no row of a table
// cut in two by a page break, no heading at the foot of a page with its rows
// on the next.  A row too tall for a whole page is all that still runs over.
void SetPage(QTextDocument* doc, QPagedPaintDevice* device) {
  doc->documentLayout()->setPaintDevice(device);
  QTextFrameFormat frame = doc->rootFrame()->frameFormat();
  const int margin = DocumentMargin();
  frame.setLeftMargin(margin);
  frame.setRightMargin(margin);
  frame.setTopMargin(margin);
  frame.setBottomMargin(margin);
  doc->rootFrame()->setFrameFormat(frame);
  doc->setPageSize(QSizeF(device->width(), device->height()));
}

void LayOut(const Worksheet& sheet, QPagedPaintDevice* device, QTextDocument* doc) {
  const std::vector<Part> parts = WorksheetParts(sheet);
  std::set<Break> breaks;
  for (;;) {
    std::vector<Piece> pieces;
    doc->setHtml(Assemble(parts, breaks, &pieces));
    const std::vector<Found> found = Tables(*doc);
    const bool matched = found.size() == pieces.size();
    for (size_t i = 0; matched && i < pieces.size(); ++i) {
      if (!breaks.count({pieces[i].table, pieces[i].first_row})) continue;
      if (pieces[i].heading && found[i].before.isValid()) {
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(found[i].before).mergeBlockFormat(format);
      } else {
        QTextTableFormat format = found[i].table->format();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        found[i].table->setFormat(format);
      }
    }
    // The page set last, as it lays the whole document out again.
    SetPage(doc, device);
    doc->documentLayout()->documentSize();  // lays it all out
    // Markup the text engine read otherwise than written: print it as laid out.
    if (!matched) return;
    const std::optional<Break> fault = FirstFault(*doc, pieces, found, breaks);
    if (!fault) return;
    breaks.insert(*fault);
  }
}

// Each page of the laid-out document with its number at the foot, at the
// right of the text, and the matter at the left: a page that strays from
// the others still says whose it is.
void Print(const Worksheet& sheet, QPagedPaintDevice* device) {
  QTextDocument doc;
  LayOut(sheet, device, &doc);
  QPainter painter(device);
  if (!painter.isActive()) return;
  const QSizeF body(device->width(), device->height());
  // The document's margin on the device: the foot's text keeps to the
  // edges of the text above it.
  const qreal side = DocumentMargin() * device->logicalDpiX() / SourceDpi();
  const qreal foot = DocumentMargin() * device->logicalDpiY() / SourceDpi();
  const QPointF number_at(body.width() - side, body.height() - foot +
                                                   QFontMetrics(doc.defaultFont(), device).ascent() +
                                                   5 * device->logicalDpiY() / 72.0);
  const QString label = controls::ToQString(sheet.matter) + QStringLiteral(": guideline worksheet");
  const int pages = doc.pageCount();
  const QPageRanges ranges = device->pageRanges();
  bool first = true;
  for (int page = 1; page <= pages; ++page) {
    if (!ranges.isEmpty() && !ranges.contains(page)) continue;
    if (!first && !device->newPage()) return;
    first = false;
    const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.setClipping(false);
    painter.setFont(doc.defaultFont());
    const QString number = QString::number(page);
    const int number_width = painter.fontMetrics().horizontalAdvance(number);
    const int room = qRound(number_at.x() - side) - 3 * number_width;
    painter.drawText(qRound(side), qRound(number_at.y() + view.top()),
                     painter.fontMetrics().elidedText(label, Qt::ElideRight, room));
    painter.drawText(qRound(number_at.x() - number_width), qRound(number_at.y() + view.top()), number);
    painter.restore();
  }
}

}  // namespace

Worksheet Work(const std::string& matter, const g::Inputs& inputs) {
  Worksheet sheet;
  sheet.matter = matter;
  sheet.inputs = inputs;
  g::FiguresTable table;
  if (!g::LoadFigures(g::FiguresPath(), &table, &sheet.error)) return sheet;
  sheet.ok = g::Calculate(inputs, table, &sheet.result, &sheet.error);
  return sheet;
}

QString SummaryHtml(const g::Result& r) {
  return Tag("table", kSummaryTable, {}) + SummaryRows(r).join(QString()) + "</table>";
}

QString StepsHtml(const g::Result& r) {
  QString html;
  for (const Part& part : StepParts(r)) {
    html += Tag("p", {}, part.heading_style) + part.heading + "</p>" + Tag("table", part.table, {}) +
            part.rows.join(QString()) + "</table>";
  }
  return html;
}

QString WorksheetHtml(const Worksheet& sheet) { return Assemble(WorksheetParts(sheet), {}, nullptr); }

bool WriteWorksheetPdf(const Worksheet& sheet, const QString& path, QString* error) {
  QFileInfo info(path);
  // A link, even one pointing nowhere, is not followed.
  if (info.isSymLink() || (info.exists() && (!info.isFile() || info.size() > 0))) {
    *error = path + " already exists; choose another file name";
    return false;
  }
  {
    // QPdfWriter reports no failure to open its file; find out first.  Only
    // an empty file may be written over; otherwise the file must be new.
    QFile probe(path);
    const QIODevice::OpenMode mode = info.exists() ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::NewOnly;
    if (!probe.open(mode)) {
      *error = "cannot write " + path;
      return false;
    }
  }
  QPdfWriter writer(path);
  writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
  writer.setPageLayout(WorksheetPage());
  writer.setTitle("Guideline worksheet");
  writer.setCreator("Marrowick");
  Print(sheet, &writer);
  if (QFileInfo(path).size() == 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

void PrintWorksheet(const Worksheet& sheet, QPrinter* printer) {
  printer->setPageLayout(WorksheetPage());
  Print(sheet, printer);
}

void PreviewWorksheet(QWidget* parent, const Worksheet& sheet) {
  QPrinter printer(QPrinter::HighResolution);
  Prepare(printer);
  QPrintPreviewDialog preview(&printer, parent);
  preview.setObjectName("WorksheetPreview");
  preview.setWindowTitle("Guideline worksheet");
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&sheet](QPrinter* p) { PrintWorksheet(sheet, p); });
  controls::UI().ShowModal(&preview);
}

void PrintWorksheetDialog(QWidget* parent, const Worksheet& sheet) {
  QPrinter printer(QPrinter::HighResolution);
  Prepare(printer);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle("Print");
  if (controls::UI().ShowModal(&dialog) != QDialog::Accepted) return;
  PrintWorksheet(sheet, &printer);
}

int WorksheetToPdf(const std::string& matter_utf8, const QString& pdf_file, QString* error) {
  std::string load_error;
  if (!model::LoadDataDirectory(&load_error)) {
    *error = QString::fromStdString(load_error);
    return 1;
  }
  bool exact = true;
  const std::string matter = platform::Utf8ToAnsi(matter_utf8, &exact);
  g::Inputs inputs;
  std::string why;
  if (!exact || !model::LoadGuidelineInputs(model::DataPath(), matter, &inputs, &why)) {
    *error = "no matter named \"" + QString::fromStdString(matter_utf8) + "\" in " +
             QString::fromStdString(model::DataPath());
    return 1;
  }
  const Worksheet sheet = Work(matter, inputs);
  if (!sheet.ok) {
    *error = QString::fromStdString(sheet.error);
    return 1;
  }
  return WriteWorksheetPdf(sheet, pdf_file, error) ? 0 : 1;
}

}  // namespace mw::guidelines_ui
