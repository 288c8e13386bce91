// The printed guideline worksheet across pages: every row of a table (a
// step's number, text, statute and amount) on one page, every section
// heading on the page of its first row, and the matter and page number at
// the foot of every page.  The worksheets here are made up so that the text before the
// steps pushes their rows over every point of a page's foot in turn; the
// PDF is read back as printed, page by page.
#include <QPageRanges>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "guidelines/worksheet.h"

namespace g = mw::model::guidelines;
using mw::guidelines_ui::Worksheet;

namespace {

// Steps of one, two and three lines in the text and in the statute column,
// so that a row's cells end at different heights.
g::Result Steps(int notes, bool warning) {
  g::Result r;
  for (int i = 1; i <= notes; ++i) r.notes.push_back("Padding paragraph number " + std::to_string(i) + ".");
  if (warning) {
    r.figures_warning = "The calculation date lies after the period of the newest figures; newer figures are "
                        "probably in force.";
  }
  int line = 0;
  for (const char* title : {"Each party's income", "Maintenance guideline amount",
                            "Child support with a heading long enough to run onto a second line of the page so "
                            "that the heading itself takes two lines",
                            "Add-ons"}) {
    g::Section s{title, {}};
    for (int i = 0; i < 9; ++i) {
      ++line;
      std::string text = "Line " + std::to_string(line) + " of the steps";
      if (i % 3 == 1) text += " with a longer text that runs onto a second line of its cell in the table";
      if (i % 3 == 2) text += " with the longest text of all that runs onto a second and then a third line of its "
                              "cell in the table of the steps";
      std::string reference = "Rule " + std::to_string(line);
      if (i % 2 == 1) reference += " (b)(5)(i) and (ii), (c)(2), (d)(4)";
      std::optional<g::Cents> amount;
      if (i != 4) amount = 1234567 * line + 1;
      s.steps.push_back({text, reference, amount});
    }
    r.sections.push_back(s);
  }
  return r;
}

// One row as the PDF text shows it, blanks simplified.
QString Row(int line, const g::Step& step) {
  QString row = QString::number(line) + " " + QString::fromStdString(step.text) + " " +
                QString::fromStdString(step.reference);
  if (step.amount) row += " " + QString::fromStdString(g::FormatCents(*step.amount));
  return row.simplified();
}

class WorksheetTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  // The PDF's text page by page, blanks simplified, in the order printed.
  static QStringList Pages(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(60000)) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (QString& page : pages) page = page.simplified();
    return pages;
  }

  static Worksheet Sheet(int notes, bool warning) {
    Worksheet sheet;
    sheet.matter = "Row v. Page";
    sheet.inputs.date = 20250601;
    sheet.ok = true;
    sheet.result = Steps(notes, warning);
    return sheet;
  }

  static QStringList PagesWith(const QStringList& pages, const QString& text) {
    QStringList on;
    for (int i = 0; i < pages.size(); ++i) {
      if (pages[i].contains(text)) on << QString::number(i + 1);
    }
    return on;
  }

 private slots:
  void rowsAndHeadingsStayOnOnePage_data() {
    QTest::addColumn<int>("notes");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("printer");  // through the printer (as from the print dialog), else the PDF writer
    // One more paragraph before the steps moves every row down by about a
    // line: together these put a row across each page's foot.
    for (int notes = 0; notes <= 24; ++notes) {
      QTest::addRow("%d paragraphs before", notes) << notes << false << false;
    }
    for (int notes : {0, 5, 11}) QTest::addRow("warning and %d paragraphs", notes) << notes << true << false;
    for (int notes : {0, 9, 22}) QTest::addRow("printer, %d paragraphs", notes) << notes << false << true;
  }

  void rowsAndHeadingsStayOnOnePage() {
    QFETCH(int, notes);
    QFETCH(bool, warning);
    QFETCH(bool, printer);
    const Worksheet sheet = Sheet(notes, warning);
    const QString pdf = dir_.filePath(QString("sheet-%1-%2-%3.pdf").arg(notes).arg(warning).arg(printer));
    if (printer) {
      QPrinter device(QPrinter::HighResolution);
      device.setOutputFormat(QPrinter::PdfFormat);
      device.setOutputFileName(pdf);
      mw::guidelines_ui::PrintWorksheet(sheet, &device);
    } else {
      QString error;
      QVERIFY2(mw::guidelines_ui::WriteWorksheetPdf(sheet, pdf, &error), qPrintable(error));
    }
    const QStringList pages = Pages(pdf);
    QVERIFY(pages.size() >= 2);
    for (int i = 0; i < pages.size(); ++i) {
      QVERIFY2(pages[i].endsWith(" " + QString::number(i + 1)), qPrintable("no page number on page " +
                                                                           QString::number(i + 1)));
      // A page that strays from the others still says whose it is.
      QVERIFY2(pages[i].contains("Row v. Page: guideline worksheet " + QString::number(i + 1)),
               qPrintable("no matter at the foot of page " + QString::number(i + 1)));
    }
    QVERIFY(pages[0].contains("MAINTENANCE AND CHILD SUPPORT GUIDELINE WORKSHEET"));
    int line = 0;
    for (const g::Section& s : sheet.result.sections) {
      for (size_t i = 0; i < s.steps.size(); ++i) {
        const QString row = Row(++line, s.steps[i]);
        // Whole on one page, and printed once.
        QVERIFY2(PagesWith(pages, row).size() == 1, qPrintable("row not whole on one page: " + row));
        if (i == 0) {
          const QString heading = QString::fromStdString(s.title).simplified() + " " + row;
          QVERIFY2(PagesWith(pages, heading).size() == 1, qPrintable("heading apart from its rows: " + heading));
        }
      }
    }
    QVERIFY(pages.last().contains("check them against the statute's current text."));
  }

  // Pages chosen in the print dialog come out alone, with their own numbers.
  void printsTheChosenPagesOnly() {
    const Worksheet sheet = Sheet(0, false);
    const QString all = dir_.filePath("all.pdf"), some = dir_.filePath("some.pdf");
    QString error;
    QVERIFY2(mw::guidelines_ui::WriteWorksheetPdf(sheet, all, &error), qPrintable(error));
    const QStringList pages = Pages(all);
    QVERIFY(pages.size() >= 3);
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(some);
    QPageRanges ranges;
    ranges.addRange(2, 3);
    device.setPageRanges(ranges);
    mw::guidelines_ui::PrintWorksheet(sheet, &device);
    QCOMPARE(Pages(some), pages.mid(1, 2));
  }
};

}  // namespace

QTEST_MAIN(WorksheetTest)
#include "worksheet_test.moc"
