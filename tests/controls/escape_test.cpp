// Escape in a text box or memo: it puts the field's text back at once when
// little is lost, asks first (default No) when more would be, and Ctrl+Z
// brings back what Escape threw away.
#include <QTest>

#include "controls/controls_fixture.h"
#include "controls/controls_test.h"
#include "controls/escape_undo.h"
#include "controls/tzedit.h"
#include "controls/tzmemo.h"

namespace mw::testing {

using controls::TTzEdit;
using controls::TTzMemo;

class EscapeTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ControlsFixture> f_;

  // A box over `field`: a text box, or a memo for "notes".
  QWidget* Bind(const char* field) {
    if (QByteArray(field) == "notes") {
      auto* memo = f_->Add(new TTzMemo);
      memo->SetDataSource(&f_->source);
      memo->SetDataField(field);
      return memo;
    }
    auto* edit = f_->Add(new TTzEdit);
    edit->SetDataSource(&f_->source);
    edit->SetDataField(field);
    return edit;
  }
  static QString Shown(QWidget* box) {
    if (auto* memo = qobject_cast<TTzMemo*>(box)) return memo->Text();
    return static_cast<TTzEdit*>(box)->text();
  }

 private slots:
  void init() { f_ = std::make_unique<ControlsFixture>(); }
  void cleanup() { f_.reset(); }

  void lostCharactersCountWhatGoes_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("lost");
    QTest::newRow("same") << "Storage unit" << "Storage unit" << 0;
    QTest::newRow("typed at the end") << "Rent 40" << "Rent" << 2;
    QTest::newRow("typed in the middle") << "Stor-age unit" << "Storage unit" << 1;
    QTest::newRow("all new") << "Storage unit" << "" << 11;
    QTest::newRow("picture blanks") << "1 /  /    " << "" << 3;
    QTest::newRow("replaced") << "Monthly rent" << "Rent" << 8;
  }
  void lostCharactersCountWhatGoes() {
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(int, lost);
    QCOMPARE(controls::LostCharacters(shown, stored), lost);
  }

  void escapeAsksBeforeThrowingAwayMoreThanAFewCharacters_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("undone");
    QTest::newRow("edit, a few") << QByteArray("name") << "ab" << true << false << true;
    QTest::newRow("edit, many, No") << QByteArray("name") << "Storage unit" << false << true << false;
    QTest::newRow("edit, many, Yes") << QByteArray("name") << "Storage unit" << true << true << true;
    QTest::newRow("memo, a few") << QByteArray("notes") << "ab" << true << false << true;
    QTest::newRow("memo, many, No") << QByteArray("notes") << "Paid by cheque" << false << true << false;
    QTest::newRow("memo, many, Yes") << QByteArray("notes") << "Paid by cheque" << true << true << true;
  }
  void escapeAsksBeforeThrowingAwayMoreThanAFewCharacters() {
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, undone);
    QWidget* box = Bind(field.constData());
    QVERIFY(f_->Show());
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_End);
    const QString before = Shown(box);
    QTest::keyClicks(box, typed);
    const QString changed = Shown(box);
    f_->ui.confirm_answers = {answer};
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(f_->ui.log.filter("Confirm: ").size(), asked ? 1 : 0);
    if (asked) QVERIFY(f_->ui.confirm_styles.front().default_no);
    QCOMPARE(Shown(box), undone ? before : changed);
    if (!undone) return;
    // Ctrl+Z brings the text back, and leaving the box stores it.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Shown(box), changed);
    f_->other->setFocus(Qt::TabFocusReason);
    QCOMPARE(QString::fromStdString(f_->Stored(field.constData())).trimmed(), changed.trimmed());
  }
};

}  // namespace mw::testing

MW_CONTROLS_TEST(mw::testing::EscapeTest)
#include "escape_test.moc"
