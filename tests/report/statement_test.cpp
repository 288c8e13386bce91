// The real statement project over a whole matter in memory, to PDF, read
// back with pdftotext.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "report/report_test.h"
#include "report/reportengine.h"
#include "report/statement_data.h"

namespace mw::testing {
namespace {

class StatementTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  // Prints the statement of `data` to a PDF and returns its path.
  QString Print(StatementData& data, const QString& name) {
    report::ReportEngine engine;
    engine.SetProjectFile(MW_REPORT_PROJECT_FILE);
    engine.Open();
    data.Bind(engine);
    engine.SetInteractive(false);
    engine.Output().destination = report::Destination::File;
    engine.Output().file_name = dir_.filePath(name);
    engine.Execute("Marrowick");
    engine.Close();
    if (!qEnvironmentVariableIsEmpty("MW_KEEP_PDF")) QFile::copy(dir_.filePath(name), qEnvironmentVariable("MW_KEEP_PDF") + "/" + name);
    return dir_.filePath(name);
  }

 private slots:
  void WholeStatement() {
    StatementData data;
    const QString pdf = Print(data, "statement.pdf");
    const QString text = Flat(PdfText(pdf, 0, 0, true));
    QVERIFY2(!text.isEmpty(), "no text");
  }
};

}  // namespace
}  // namespace mw::testing

MW_REPORT_TEST(mw::testing::StatementTest)
#include "statement_test.moc"
