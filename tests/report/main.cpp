#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "report/report_test.h"

namespace mw::testing {

std::vector<std::function<QObject*()>>& ReportTests() {
  static std::vector<std::function<QObject*()>> tests;
  return tests;
}

namespace {

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString PdfText(const QString& pdf, int first, int last, bool layout) {
  QStringList args;
  if (first > 0) args << "-f" << QString::number(first);
  if (last > 0) args << "-l" << QString::number(last);
  if (layout) args << "-layout";
  args << "-enc" << "UTF-8" << pdf << "-";
  return Run("pdftotext", args);
}

QString PdfInfo(const QString& pdf) { return Run("pdfinfo", {pdf}); }

QString Flat(const QString& text) {
  QString t = text;
  t.replace(QChar(0xA0), ' ');
  return t.replace(QRegularExpression("\\s+"), " ");
}

}  // namespace mw::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int failed = 0;
  for (const auto& make : mw::testing::ReportTests()) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed;
}
