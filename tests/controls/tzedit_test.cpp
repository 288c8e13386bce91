// TTzEdit bound to a table: display, auto-edit, pictures on focus, the
// check on the way out, trimming when writing, Escape, the text bridge.
#include "controls/tzedit.h"

#include <QApplication>
#include <QClipboard>

#include "controls/controls_test.h"
#include "controls/controls_fixture.h"
#include "dataset/tzfield.h"

namespace mw::testing {

using controls::TTzEdit;
using dataset::TDataSetState;

class TzEditTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ControlsFixture> f_;

  TTzEdit* Bind(const char* field, const QString& mask = {}) {
    auto* edit = f_->Add(new TTzEdit);
    if (!mask.isEmpty()) edit->SetEditMask(mask);
    edit->SetDataSource(&f_->source);
    edit->SetDataField(field);
    return edit;
  }
  void Enter(QWidget* w) { w->setFocus(Qt::TabFocusReason); }
  void Leave() { f_->other->setFocus(Qt::TabFocusReason); }
  static void SelectAll(QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); }

 private slots:
  void init() {
    f_ = std::make_unique<ControlsFixture>();
  }
  void cleanup() { f_.reset(); }

  void ShowsTheFieldAndTakesItsWidth() {
    TTzEdit* name = Bind("NAME");
    TTzEdit* amount = Bind("amount");
    TTzEdit* born = Bind("born");
    TTzEdit* married = Bind("married");
    TTzEdit* missing = Bind("nosuch");
    QCOMPARE(name->objectName(), QString("NAME"));
    QCOMPARE(name->text(), QString("Old"));
    QCOMPARE(name->MaxLength(), 20);
    QCOMPARE(amount->text(), QString("12.50"));  // an amount, as an amount reads
    QCOMPARE(amount->MaxLength(), 10);
    QCOMPARE(born->text(), QString("02/28/1990"));
    QCOMPARE(born->MaxLength(), 8);
    QCOMPARE(married->MaxLength(), 5);
    QCOMPARE(missing->text(), QString());
    QCOMPARE(missing->MaxLength(), 0);
    // Read-only until the dataset is edited; the controls follow the state.
    QVERIFY(name->isReadOnly());
    f_->table.Edit();
    QVERIFY(!name->isReadOnly());
    QVERIFY(missing->isReadOnly());
    f_->table.Cancel();
    QVERIFY(name->isReadOnly());
    // Another record comes into view.
    f_->table.Insert();
    QCOMPARE(name->text(), QString());
    QCOMPARE(born->text(), QString());
  }

  void AutomaticPictures() {
    struct Case {
      const char* field;
      QString picture;
    };
    const Case cases[] = {{"born", "@D99/99/9999;1; "}, {"amount", "##########;1; "}, {"name", ""}, {"married", ""}};
    for (const Case& c : cases) {
      QCOMPARE(TTzEdit::AutoPicture(*f_->table.FieldByName(c.field)), c.picture);
    }
    dbf::CurrentDateSettings().app_short_date_format = "yy.MM.dd";
    QCOMPARE(TTzEdit::AutoPicture(*f_->table.FieldByName("born")), QString("@D99/99/99;1; "));
    dbf::SetDateFormat(0);
  }

  void TypingWithBlanksStoresTheTrimmedText() {
    TTzEdit* name = Bind("name");
    QVERIFY(f_->Show());
    Enter(name);
    SelectAll(name);
    QTest::keyClicks(name, "  abc  ");
    QCOMPARE(f_->table.State(), TDataSetState::dsEdit);  // auto-edit on the first key
    QVERIFY(f_->table.FieldByName("name")->AsString() == "Old");  // written only on the way out
    Leave();
    QCOMPARE(f_->Stored("name"), std::string("abc"));
    QCOMPARE(name->text(), QString("abc"));
    f_->table.Post();
    f_->table.First();
    QCOMPARE(f_->Stored("name"), std::string("abc"));
    QVERIFY(f_->ui.log.isEmpty());
  }

  void AutoEditKeys() {
    TTzEdit* name = Bind("name");
    QVERIFY(f_->Show());
    Enter(name);
    struct Case {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
                          {Qt::Key_V, Qt::ControlModifier},    {Qt::Key_X, Qt::ControlModifier},
                          {Qt::Key_Insert, Qt::ShiftModifier}, {Qt::Key_Z, Qt::NoModifier}};
    for (const Case& c : cases) {
      f_->table.Cancel();
      QVERIFY(name->isReadOnly());
      QTest::keyClick(name, c.key, c.modifiers);
      QCOMPARE(f_->table.State(), TDataSetState::dsEdit);
    }
    // Moving about and copying change nothing.
    f_->table.Cancel();
    QTest::keyClick(name, Qt::Key_Left);
    QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);
  }

  void EnteringAndLeavingADateChangesNothing() {
    TTzEdit* born = Bind("born");
    QVERIFY(f_->Show());
    Enter(born);
    QCOMPARE(born->EditText(), QString("02/28/1990"));
    QVERIFY(born->IsMasked());
    Leave();
    QVERIFY(!born->IsMasked());
    QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);
    QCOMPARE(f_->Stored("born"), std::string("02/28/1990"));
    QVERIFY(f_->ui.log.isEmpty());
  }

  void TheBlankTemplateClearsTheDate() {
    TTzEdit* born = Bind("born");
    QVERIFY(f_->Show());
    Enter(born);
    SelectAll(born);
    QTest::keyClick(born, Qt::Key_Delete);
    QCOMPARE(born->EditText(), QString("  /  /    "));
    Leave();
    QVERIFY(f_->ui.log.isEmpty());
    QVERIFY(f_->table.FieldByName("born")->IsNull());
    QCOMPARE(born->text(), QString());
  }

  void TypingADateThroughThePicture() {
    TTzEdit* born = Bind("born");
    QVERIFY(f_->Show());
    Enter(born);
    SelectAll(born);
    QTest::keyClicks(born, "3/");  // the separator jumps to the day
    QTest::keyClicks(born, "0412001");
    QCOMPARE(born->EditText(), QString("3 /04/1200"));
    SelectAll(born);
    QTest::keyClicks(born, "03042001x");  // a letter is refused
    QCOMPARE(born->EditText(), QString("03/04/2001"));
    Leave();
    QCOMPARE(f_->Stored("born"), std::string("03/04/2001"));
  }

  void AnImpossibleDateIsRefused() {
    TTzEdit* born = Bind("born");
    QVERIFY(f_->Show());
    Enter(born);
    SelectAll(born);
    QTest::keyClicks(born, "02301990");
    QCOMPARE(born->EditText(), QString("02/30/1990"));
    Leave();
    QCOMPARE(f_->ui.messages, QStringList{"Invalid input value.\r\nChanges in this data field will be discarded"});
    QVERIFY(born->hasFocus());
    QCOMPARE(born->EditText(), QString("02/28/1990"));
    QCOMPARE(f_->Stored("born"), std::string("02/28/1990"));
    // The next visit starts clean: leaving again says nothing.
    Leave();
    QCOMPARE(f_->ui.messages.size(), 1);
    QVERIFY(!born->hasFocus());
  }

  void TheSocialSecurityMask() {
    TTzEdit* ssn = Bind("ssn", "000-00-0000;1;_");
    QVERIFY(f_->Show());
    QCOMPARE(ssn->EditText(), QString("___-__-____"));
    Enter(ssn);
    Leave();  // untouched: accepted
    QVERIFY(f_->ui.messages.isEmpty());
    QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);

    Enter(ssn);
    QTest::keyClicks(ssn, "1234");
    QCOMPARE(ssn->EditText(), QString("123-4_-____"));
    Leave();
    QCOMPARE(f_->ui.messages.size(), 1);
    QVERIFY(ssn->hasFocus());
    QCOMPARE(ssn->EditText(), QString("___-__-____"));
    QCOMPARE(f_->Stored("ssn"), std::string());

    SelectAll(ssn);
    QTest::keyClicks(ssn, "123456789");
    Leave();
    QCOMPARE(f_->ui.messages.size(), 1);
    QCOMPARE(f_->Stored("ssn"), std::string("123-45-6789"));
    QCOMPARE(ssn->EditText(), QString("123-45-6789"));
  }

  void EscapeRestoresTheStoredValue() {
    TTzEdit* name = Bind("name");
    QVERIFY(f_->Show());
    Enter(name);
    SelectAll(name);
    QTest::keyClicks(name, "xyz");
    QCOMPARE(name->text(), QString("xyz"));
    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(name->text(), QString("Old"));
    QCOMPARE(name->selectedText(), QString("Old"));
    Leave();
    QCOMPARE(f_->Stored("name"), std::string("Old"));
    QVERIFY(!f_->table.Modified());
  }

  // An amount reads as one when not edited, is edited as plain digits and
  // takes no keystroke beyond what its field (N 10.2) holds.
  void AnAmountTakesOnlyWhatItsFieldHolds() {
    struct Case {
      const char* typed;
      const char* edited;  // the text handed on, blanks trimmed
      double stored;
      const char* shown;
    };
    const Case cases[] = {
        {"123456789012", "1234567", 1234567, "1,234,567.00"},  // seven digits before the point
        {"9999999.999", "9999999.99", 9999999.99, "9,999,999.99"},  // two after it
        {"1.2.5", "1.25", 1.25, "1.25"},                        // one decimal point only
        {"-99999999", "-999999", -999999, "-999,999.00"},       // the sign takes a place
        {"-0.75", "-0.75", -0.75, "-0.75"},
        {"0", "0", 0, "0.00"},
    };
    TTzEdit* amount = Bind("amount");
    QVERIFY(f_->Show());
    QCOMPARE(amount->text(), QString("12.50"));
    QVERIFY(amount->alignment() & Qt::AlignRight);
    Enter(amount);
    QCOMPARE(amount->EditText(), QString("12.50     "));
    for (const Case& c : cases) {
      Enter(amount);
      SelectAll(amount);
      QTest::keyClicks(amount, c.typed);
      QCOMPARE(amount->Text().trimmed(), QString(c.edited));
      Leave();
      QCOMPARE(f_->table.FieldByName("amount")->AsFloat(), c.stored);
      QCOMPARE(amount->text(), QString(c.shown));
      QVERIFY(amount->alignment() & Qt::AlignRight);
    }
    QVERIFY(f_->ui.messages.isEmpty());
    // A paste that does not fit is refused whole, naming the largest amount.
    Enter(amount);
    SelectAll(amount);
    QApplication::clipboard()->setText("99999999");
    QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(amount->Text().trimmed(), QString());  // no amount yet: nothing to type around
    QCOMPARE(f_->ui.messages.size(), 1);
    QVERIFY2(f_->ui.messages[0].contains("the largest value it holds is 9999999.99"), qPrintable(f_->ui.messages[0]));
  }

  void AConversionErrorKeepsTheFocus() {
    TTzEdit* amount = Bind("amount");
    QVERIFY(f_->Show());
    Enter(amount);
    SelectAll(amount);
    QTest::keyClicks(amount, "1-2");
    Leave();
    QCOMPARE(f_->ui.log.size(), 1);
    QVERIFY(f_->ui.log[0].startsWith("Error: "));
    QVERIFY(f_->ui.log[0].contains("'1-2' is not a valid floating point value"));
    QVERIFY(amount->hasFocus());
    QCOMPARE(amount->selectedText().trimmed(), QString("1-2"));
    QCOMPARE(f_->table.FieldByName("amount")->AsFloat(), 12.5);
    // Mending the text lets the user go.
    SelectAll(amount);
    QTest::keyClicks(amount, "3");
    Leave();
    QCOMPARE(f_->table.FieldByName("amount")->AsFloat(), 3.0);
  }

  void APostTakesThePendingText() {
    TTzEdit* name = Bind("name");
    QString seen;
    f_->source.OnUpdateData = [&](controls::TTzDataSource& s) {
      seen = QString::fromStdString(s.DataSet()->FieldByName("name")->AsString());
    };
    QVERIFY(f_->Show());
    Enter(name);
    SelectAll(name);
    QTest::keyClicks(name, "Posted ");
    f_->table.Post();  // the focus stays in the edit
    QCOMPARE(seen, QString("Posted"));
    f_->table.First();
    QCOMPARE(f_->Stored("name"), std::string("Posted"));
  }

  // A character the table cannot store is refused where it is typed, by
  // name, never stored as another one; those it can, kept.
  void TextTheTableCannotStoreIsRefusedByName() {
    struct Case {
      const char* typed;  // UTF-8, one key event
      const char* shown;  // the box's text afterwards; nullptr: refused
      const char* named;  // the character as the message names it
    };
    const Case cases[] = {
        {"\u03a9", nullptr, "\u03a9 (U+03A9)"},            // Greek capital omega: not in Windows-1252
        {"\u0416", nullptr, "\u0416 (U+0416)"},            // Cyrillic
        {"\u20ac", nullptr, "\u20ac (U+20AC)"},            // the euro: Windows-1252 has it, code page 437 not
        {"\U0001F600", nullptr, "\U0001F600 (U+1F600)"},  // an emoji
        {"\u00a7", "\u00a7", nullptr},                     // the section sign is kept
        {"\u00b6", "\u00b6", nullptr},                     // and the paragraph sign
        {"\u00e9", "\u00e9", nullptr},
    };
    TTzEdit* name = Bind("name");
    QVERIFY(f_->Show());
    for (const Case& c : cases) {
      const QString typed = QString::fromUtf8(c.typed);
      f_->ui.messages.clear();
      f_->table.Cancel();
      Enter(name);
      SelectAll(name);
      const QString before = name->text();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
      QApplication::sendEvent(name, &press);
      if (c.shown != nullptr) {
        QCOMPARE(name->text(), QString::fromUtf8(c.shown));
        QVERIFY(f_->ui.messages.isEmpty());
        Leave();
        f_->table.Post();  // the table takes it
        continue;
      }
      QCOMPARE(name->text(), before);
      QCOMPARE(f_->ui.messages.size(), 1);
      QVERIFY2(f_->ui.messages[0].contains("cannot store the character " + QString::fromUtf8(c.named)),
               qPrintable(f_->ui.messages[0]));
      QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);  // nothing was changed
      Leave();
    }
    // Typed among storable characters, only the unstorable one is refused;
    // a paste holding one is refused whole.
    f_->ui.messages.clear();
    Enter(name);
    SelectAll(name);
    ControlsFixture::Type(name, QString::fromUtf8("Caf\u00e9 \u20ac\u0416"));
    QCOMPARE(name->text(), QString::fromUtf8("Caf\u00e9 "));
    QCOMPARE(f_->ui.messages.size(), 2);
    Leave();
    QCOMPARE(f_->Stored("name"), std::string("Caf\xE9"));
    Enter(name);
    SelectAll(name);
    QApplication::clipboard()->setText(QString::fromUtf8("x\u20acy"));
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name->text(), QString::fromUtf8("Caf\u00e9"));
    QCOMPARE(f_->ui.messages.size(), 3);
  }

  void TheCharacterFieldWidthLimitsTyping() {
    TTzEdit* flag = Bind("flag");
    QVERIFY(f_->Show());
    Enter(flag);
    SelectAll(flag);
    QTest::keyClicks(flag, "abcdef");
    QCOMPARE(flag->text(), QString("abc"));
  }

  void TabOnEnterMovesOn() {
    TTzEdit* name = Bind("name");
    QVERIFY(f_->Show());
    Enter(name);
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(name->hasFocus());
    name->TabOnEnter = true;
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!name->hasFocus());
  }
};

}  // namespace mw::testing

MW_CONTROLS_TEST(mw::testing::TzEditTest)
#include "tzedit_test.moc"
