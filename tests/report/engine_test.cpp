// The engine's operations as the program calls them, and its windows.

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "report/fake_connection.h"
#include "report/report_test.h"
#include "report/reportengine.h"
#include "report/reportui.h"
#include "report/scripted_ui.h"

namespace mw::testing {
namespace {

using report::ReportEngine;
using report::ReportError;

const char* kSmallProject = R"(<?xml version="1.0"?>
<reportproject version="1">
  <report name="Small" title="Statement Report">
    <text>Mark {param:r_sep}.</text>
    <table connection="Rows" total="Total" empty="Nothing here.">
      <column title="Name" field="name"/>
      <column title="Amount" sum="amt"/>
    </table>
  </report>
</reportproject>
)";

class EngineTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString project_;

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

 private slots:
  void initTestCase() { project_ = Write("Small.mrp", kSmallProject); }

  void ProjectFileGetsItsExtension_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::newRow("no extension") << "/opt/mw/Reports/Marrowick" << "/opt/mw/Reports/Marrowick.mrp";
    QTest::newRow("extension kept") << "/opt/mw/Reports/Marrowick.mrp" << "/opt/mw/Reports/Marrowick.mrp";
    QTest::newRow("other extension kept") << "/opt/mw/r.xml" << "/opt/mw/r.xml";
    QTest::newRow("dot in a folder only") << "/opt/mw.app/Reports/Marrowick" << "/opt/mw.app/Reports/Marrowick.mrp";
  }
  void ProjectFileGetsItsExtension() {
    QFETCH(QString, given);
    QFETCH(QString, used);
    ReportEngine engine;
    engine.SetProjectFile(given);
    QCOMPARE(engine.ProjectFile(), used);
  }

  void OpeningAMissingProjectNamesIt() {
    ReportEngine engine;
    engine.SetProjectFile(dir_.filePath("Nowhere"));
    try {
      engine.Open();
      QFAIL("no error");
    } catch (const ReportError& e) {
      QCOMPARE(e.Text(), "The following reporting project does not exist:\n\"" + dir_.filePath("Nowhere.mrp") + "\"");
    }
    QVERIFY(!engine.IsOpen());
    // Execute opens the project itself, and fails the same way.
    QVERIFY_THROWS_EXCEPTION(ReportError, engine.Execute("Small"));
  }

  void AMalformedProjectIsAnError_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not xml") << QByteArray("hello");
    QTest::newRow("wrong root") << QByteArray("<project/>");
    QTest::newRow("unclosed") << QByteArray("<reportproject><report name='a'>");
    QTest::newRow("unknown element") << QByteArray("<reportproject><report name='a'><blink/></report></reportproject>");
    QTest::newRow("unknown attribute")
        << QByteArray("<reportproject><report name='a'><text colour='red'/></report></reportproject>");
  }
  void AMalformedProjectIsAnError() {
    QFETCH(QByteArray, bytes);
    ReportEngine engine;
    engine.SetProjectFile(Write("bad.mrp", bytes));
    QVERIFY_THROWS_EXCEPTION(ReportError, engine.Open());
    QVERIFY(!engine.IsOpen());
  }

  void ParametersAreRemovedByTheEmptyText() {
    ReportEngine engine;
    engine.SetParameter("r_sep", "X");
    engine.SetParameter("r_div", "X");
    engine.SetParameter("r_sep", "");
    QCOMPARE(engine.Parameters().keys(), QStringList{"r_div"});
    QCOMPARE(engine.Parameter("r_sep"), QString());
    engine.SetProjectFile(project_);
    engine.Open();
    engine.Close();
    QVERIFY(engine.Parameters().isEmpty());
  }

  void AnUnknownReportDoesNothing() {
    ReportEngine engine;
    ScriptedUi ui;
    engine.SetUi(&ui);
    engine.SetProjectFile(project_);
    engine.Execute("Marrowick");  // opens the project, finds no such report
    QVERIFY(engine.IsOpen());
    QVERIFY(ui.titles.isEmpty());
    QCOMPARE(engine.LastPageCount(), 0);
  }

  void NonInteractiveOutputGoesStraightToTheFile() {
    ReportEngine engine;
    ScriptedUi ui;
    engine.SetUi(&ui);
    FakeConnection rows("Rows", {{{"name", "first"}, {"amt", "1.5"}}, {{"name", "second"}, {"amt", "1000"}}});
    engine.AddConnection(&rows);
    engine.SetParameter("r_sep", "X");
    engine.SetProjectFile(project_);
    engine.SetInteractive(false);
    engine.Output().destination = report::Destination::File;
    engine.Output().file_name = dir_.filePath("small.pdf");
    engine.Execute("Small");
    QVERIFY(ui.titles.isEmpty());
    QVERIFY(ui.status.isEmpty());
    QVERIFY(engine.LastOutputOk());
    const QString text = Flat(PdfText(dir_.filePath("small.pdf"), 0, 0, true));
    QVERIFY2(text.contains("Mark X."), qPrintable(text));
    QVERIFY2(text.contains("first 1.50"), qPrintable(text));
    QVERIFY2(text.contains("Total 1,001.50"), qPrintable(text));
    // The report left the table where it was.
    QCOMPARE(rows.Position(), rows.Home());
  }

  void AnUnwritableFileIsReported() {
    ReportEngine engine;
    engine.SetProjectFile(project_);
    engine.SetInteractive(false);
    engine.Output().destination = report::Destination::File;
    engine.Output().file_name = dir_.filePath("no/such/folder/x.pdf");
    engine.Execute("Small");
    QVERIFY(!engine.LastOutputOk());
  }

  void TheUserChoosesAFileInOutputOptions() {
    ReportEngine engine;
    ScriptedUi ui;
    engine.SetUi(&ui);
    engine.SetProjectFile(project_);
    const QString out = dir_.filePath("chosen");
    QString format, pattern;
    bool preview_default = false;
    ui.on_modal = [&](QDialog* d) {
      preview_default = d->findChild<QRadioButton*>("preview")->isChecked();
      auto* formats = d->findChild<QComboBox*>("format");
      format = formats->currentText();
      pattern = formats->currentData().toString();
      d->findChild<QRadioButton*>("file")->setChecked(true);
      d->findChild<QLineEdit*>("fileName")->setText(out);
      return int(QDialog::Accepted);
    };
    engine.Execute("Small");
    QCOMPARE(ui.titles, QStringList{"Output Options"});
    QVERIFY(preview_default);
    QCOMPARE(format, "Portable Document Format (PDF)");
    QCOMPARE(pattern, "*.pdf");
    QVERIFY(QFile::exists(out + ".pdf"));
    QCOMPARE(ui.status, (QStringList{"Generating page 1", "Printing page 1"}));
  }

  void CancellingOutputOptionsProducesNothing() {
    ReportEngine engine;
    ScriptedUi ui;
    engine.SetUi(&ui);
    engine.SetProjectFile(project_);
    engine.Execute("Small");  // the scripted window answers Cancel
    QCOMPARE(ui.titles, QStringList{"Output Options"});
    QVERIFY(ui.status.isEmpty());
  }

  void PreviewIsModalMaximizedAtZoom100() {
    ReportEngine engine;
    ScriptedUi ui;
    engine.SetUi(&ui);
    engine.SetProjectFile(project_);
    bool modal = false, maximized = false, inked = false;
    QString zoom;
    ui.on_modal = [&](QDialog* d) {
      if (d->windowTitle() == "Output Options") return int(QDialog::Accepted);  // preview is the default
      modal = d->isModal();
      maximized = d->windowState() & Qt::WindowMaximized;
      zoom = d->findChild<QComboBox*>("zoom")->currentText();
      // The page is drawn: some ink on white.
      const QImage page = d->findChild<QWidget*>("page1")->grab().toImage();
      inked = page.width() > 500 && page.pixelColor(page.width() / 2, page.height() / 2) == Qt::white &&
              [&] {
                for (int y = 0; y < page.height(); y += 2)
                  for (int x = 0; x < page.width(); x += 2)
                    if (qGray(page.pixel(x, y)) < 100) return true;
                return false;
              }();
      return int(QDialog::Accepted);
    };
    engine.Execute("Small");
    QCOMPARE(ui.titles, (QStringList{"Output Options", "Report Preview"}));
    QVERIFY(modal);
    QVERIFY(maximized);
    QCOMPARE(zoom, "100%");
    QVERIFY(inked);
  }
};

}  // namespace
}  // namespace mw::testing

MW_REPORT_TEST(mw::testing::EngineTest)
#include "engine_test.moc"
