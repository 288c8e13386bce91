// One executable runs every Qt Test class of the report engine; each file
// registers its class with MW_REPORT_TEST.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace mw::testing {

std::vector<std::function<QObject*()>>& ReportTests();

struct RegisterReportTest {
  explicit RegisterReportTest(std::function<QObject*()> make) { ReportTests().push_back(std::move(make)); }
};

// The text of a PDF as pdftotext extracts it (pages from..to, 1-based; 0 = all).
QString PdfText(const QString& pdf, int first = 0, int last = 0, bool layout = false);
// pdfinfo's lines, "Key: value".
QString PdfInfo(const QString& pdf);
// Blanks and line breaks collapsed to one blank, for phrase searches.
QString Flat(const QString& text);

}  // namespace mw::testing

#define MW_REPORT_TEST(Class) \
  namespace {                 \
  const ::mw::testing::RegisterReportTest registered_test([] { return static_cast<QObject*>(new Class); }); \
  }
