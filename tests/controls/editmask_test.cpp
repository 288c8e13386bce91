// The mask and picture logic on its own: fitting text in, the text handed
// on, validation, and editing within sections.
#include "controls/editmask.h"

#include <QTest>

#include "controls/controls_test.h"
#include "dbf/datetext.h"
#include "platform/locale.h"

namespace mw::testing {

using controls::TEditMask;
using controls::TEditMaskStyle;

class EditMaskTest : public QObject {
  Q_OBJECT

  static TEditMask Ssn() { return TEditMask(TEditMaskStyle::EditMask, "000-00-0000;1;_", '/', '.'); }
  static TEditMask Date() { return TEditMask(TEditMaskStyle::dBaseStyle, "@D99/99/9999;1; ", '/', '.'); }
  static TEditMask Number(int width) {
    return TEditMask(TEditMaskStyle::dBaseStyle, QString(width, '#') + ";1; ", '/', '.');
  }

  // Types each character at the cursor; returns the edit text.
  static QString TypeAll(const TEditMask& m, QString text, int cursor, const QString& typed) {
    for (QChar c : typed) m.Type(&text, &cursor, cursor, c);
    return text;
  }

 private slots:
  void initTestCase() { dbf::DateStartup(platform::DefaultLocale(), 2026); }

  void ParsingAndFitting() {
    const TEditMask ssn = Ssn();
    QCOMPARE(ssn.Length(), 11);
    QCOMPARE(ssn.Template(), QString("___-__-____"));
    QCOMPARE(ssn.Format("123-45-6789"), QString("123-45-6789"));
    QCOMPARE(ssn.Format("123456789"), QString("123-45-6789"));
    QCOMPARE(ssn.Format("12"), QString("12_-__-____"));
    QCOMPARE(ssn.HandedOn("12_-__-____"), QString("12 -  -    "));
    const TEditMask no_literals(TEditMaskStyle::EditMask, "000-00;0;*", '/', '.');
    QCOMPARE(no_literals.Template(), QString("***-**"));
    QCOMPARE(no_literals.HandedOn("123-4*"), QString("1234 "));

    const TEditMask date = Date();
    QVERIFY(date.IsDatePicture());
    QCOMPARE(date.Template(), QString("  /  /    "));
    QCOMPARE(date.Format(""), QString("  /  /    "));
    QCOMPARE(date.Format("02/28/1990"), QString("02/28/1990"));
    // The date separator of the regional settings stands for "/".
    const TEditMask dotted(TEditMaskStyle::dBaseStyle, "@D99/99/9999;1; ", '.', ',');
    QCOMPARE(dotted.Format("28.02.1990"), QString("28.02.1990"));
    QVERIFY(!Number(4).IsDatePicture());
    QCOMPARE(Number(6).Format("-1.5"), QString("-1.5  "));
  }

  void Validation_data() {
    QTest::addColumn<int>("mask");  // 0 ssn, 1 date
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ssn full") << 0 << "123-45-6789" << true;
    QTest::newRow("ssn partial") << 0 << "123-4_-____" << false;
    QTest::newRow("ssn empty") << 0 << "___-__-____" << false;
    QTest::newRow("date") << 1 << "12/31/1999" << true;
    QTest::newRow("date blank") << 1 << "  /  /    " << true;
    QTest::newRow("30 February") << 1 << "02/30/1990" << false;
    QTest::newRow("29 February leap") << 1 << "02/29/2024" << true;
    QTest::newRow("29 February") << 1 << "02/29/2023" << false;
    QTest::newRow("month 13") << 1 << "13/01/2000" << false;
    QTest::newRow("half typed") << 1 << "02/2 /1990" << false;
  }
  void Validation() {
    QFETCH(int, mask);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE((mask == 0 ? Ssn() : Date()).Validate(text), valid);
  }

  void TypingFollowsThePositions() {
    const TEditMask ssn = Ssn();
    QCOMPARE(TypeAll(ssn, ssn.Template(), 0, "123456789"), QString("123-45-6789"));
    QCOMPARE(TypeAll(ssn, ssn.Template(), 0, "12a3"), QString("123-__-____"));
    // Typing the fixed text jumps past it.
    QCOMPARE(TypeAll(ssn, ssn.Template(), 0, "1-2"), QString("1__-2_-____"));
    // Typing into a gap continues the section's text instead.
    QCOMPARE(TypeAll(ssn, ssn.Template(), 2, "9"), QString("9__-__-____"));
    // A full section is overwritten at the cursor; the end refuses.
    QString t = "123-45-6789";
    int cursor = 1;
    QVERIFY(ssn.Type(&t, &cursor, cursor, '0'));
    QCOMPARE(t, QString("103-45-6789"));
    QCOMPARE(cursor, 2);
    cursor = 11;
    QVERIFY(!ssn.Type(&t, &cursor, cursor, '1'));
  }

  void NumericPicture() {
    const TEditMask n = Number(10);
    QCOMPARE(TypeAll(n, n.Template(), 0, "123456789012"), QString("1234567890"));
    QCOMPARE(TypeAll(n, n.Template(), 0, "1.2.3"), QString("1.23      "));
    QCOMPARE(TypeAll(n, n.Template(), 0, "-5a"), QString("-5        "));
    // Insert mode within the section.
    QString t = "12.5      ";
    int cursor = 1;
    QVERIFY(n.Type(&t, &cursor, cursor, '9'));
    QCOMPARE(t, QString("192.5     "));
  }

  void DeletingPullsTheSectionLeft() {
    const TEditMask date = Date();
    QString t = "02/28/1990";
    int cursor = 2;
    QVERIFY(date.Backspace(&t, &cursor, cursor));
    QCOMPARE(t, QString("0 /28/1990"));
    QCOMPARE(cursor, 1);
    cursor = 2;  // on the fixed text: Delete takes the next digit
    QVERIFY(date.Delete(&t, &cursor, cursor));
    QCOMPARE(t, QString("0 /8 /1990"));
    cursor = 0;
    QVERIFY(date.Delete(&t, &cursor, 10));
    QCOMPARE(t, QString("  /  /    "));
    cursor = 0;
    QVERIFY(!date.Backspace(&t, &cursor, cursor));
  }
};

}  // namespace mw::testing

MW_CONTROLS_TEST(mw::testing::EditMaskTest)
#include "editmask_test.moc"
