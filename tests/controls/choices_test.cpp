// The memo, check box, radio group and list box bound to the table.
#include <QTest>

#include "controls/controls_fixture.h"
#include "controls/controls_test.h"
#include "controls/tzcheckbox.h"
#include "controls/tzlistbox.h"
#include "controls/tzmemo.h"
#include "controls/tzradiogroup.h"
#include "dataset/tzfield.h"

namespace mw::testing {

using controls::TTzCheckBox;
using controls::TTzListBox;
using controls::TTzMemo;
using controls::TTzRadioGroup;
using dataset::TDataSetState;

class ChoicesTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ControlsFixture> f_;

  template <typename W>
  W* Bind(const char* field) {
    auto* w = f_->Add(new W);
    w->SetDataSource(&f_->source);
    w->SetDataField(field);
    return w;
  }
  void Set(const char* field, const std::string& text) {
    f_->table.Edit();
    f_->table.FieldByName(field)->SetAsString(text);
  }

 private slots:
  void init() { f_ = std::make_unique<ControlsFixture>(); }
  void cleanup() { f_.reset(); }

  void CheckBoxOnALogicalField() {
    auto* married = Bind<TTzCheckBox>("married");
    QCOMPARE(married->objectName(), QString("married"));
    QCOMPARE(married->checkState(), Qt::Unchecked);
    married->click();
    QCOMPARE(f_->table.State(), TDataSetState::dsEdit);
    QVERIFY(f_->table.FieldByName("married")->AsBoolean());
    QCOMPARE(married->checkState(), Qt::Checked);
    married->click();
    QVERIFY(!f_->table.FieldByName("married")->AsBoolean());
    f_->table.FieldByName("married")->SetAsBoolean(true);
    QCOMPARE(married->checkState(), Qt::Checked);
  }

  void CheckBoxOnACharacterField() {
    auto* flag = Bind<TTzCheckBox>("flag");
    flag->ValueChecked = " Yes ";
    flag->ValueUnchecked = " ";
    const struct {
      const char* text;
      Qt::CheckState state;
    } cases[] = {{"yes", Qt::Checked}, {"YES", Qt::Checked}, {"", Qt::Unchecked}, {"no", Qt::PartiallyChecked}};
    for (const auto& c : cases) {
      Set("flag", c.text);
      QCOMPARE(flag->checkState(), c.state);
    }
    // From undecided a click checks; the next one writes the unchecked value trimmed.
    flag->click();
    QCOMPARE(f_->Stored("flag"), std::string("Yes"));
    flag->click();
    QCOMPARE(flag->checkState(), Qt::Unchecked);
    QCOMPARE(f_->Stored("flag"), std::string());
    // A read-only dataset refuses the click.
    f_->table.Post();
    f_->table.ReadOnly = true;
    flag->click();
    QCOMPARE(flag->checkState(), Qt::Unchecked);
    QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);
  }

  void RadioGroupValues() {
    auto* period = Bind<TTzRadioGroup>("period");
    period->SetItems({"weekly", "monthly"});
    QCOMPARE(period->ItemIndex(), 1);
    Set("period", "Monthly");  // the match is exact
    QCOMPARE(period->ItemIndex(), -1);
    Set("period", "other");
    QCOMPARE(period->ItemIndex(), -1);
    f_->table.Cancel();
    period->Button(0)->click();
    QCOMPARE(f_->table.State(), TDataSetState::dsEdit);
    QCOMPARE(f_->Stored("period"), std::string("weekly"));
    QCOMPARE(period->ItemIndex(), 0);
    // A value line replaces the entry's text; an empty one does not.
    period->SetValues({"W", ""});
    QCOMPARE(period->Value(0), QString("W"));
    QCOMPARE(period->Value(1), QString("monthly"));
    QCOMPARE(period->ItemIndex(), -1);
    period->Button(0)->click();
    QCOMPARE(f_->Stored("period"), std::string("W"));
  }

  void ListBoxMatchesWithoutCase() {
    auto* list = Bind<TTzListBox>("name");
    list->SetItems({"Alpha", "old", "Gamma"});
    QCOMPARE(list->ItemIndex(), 1);
    QVERIFY(f_->Show());
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentRow(2);  // as a click does
    QCOMPARE(f_->table.State(), TDataSetState::dsEdit);
    QCOMPARE(f_->Stored("name"), std::string("Old"));  // written on the way out
    f_->other->setFocus(Qt::TabFocusReason);
    QCOMPARE(f_->Stored("name"), std::string("Gamma"));
    Set("name", "nothing");
    QCOMPARE(list->ItemIndex(), -1);
  }

  void MemoEditsAndRefusesForeignCharacters() {
    auto* notes = Bind<TTzMemo>("notes");
    QVERIFY(f_->Show());
    notes->setFocus(Qt::TabFocusReason);
    ControlsFixture::Type(notes, QString::fromUtf8("\u0416"));
    QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);
    QTest::keyClicks(notes, "line one");
    QTest::keyClick(notes, Qt::Key_Return);
    ControlsFixture::Type(notes, QString::fromUtf8("line tw\u00f6"));
    QCOMPARE(f_->table.State(), TDataSetState::dsEdit);
    f_->other->setFocus(Qt::TabFocusReason);
    QCOMPARE(f_->Stored("notes"), std::string("line one\r\nline tw\xF6"));
    f_->table.Post();
    f_->table.First();
    QCOMPARE(notes->toPlainText(), QString::fromUtf8("line one\nline tw\u00f6"));
    // Escape shows the stored text again.
    notes->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(notes, "more");
    QTest::keyClick(notes, Qt::Key_Escape);
    QCOMPARE(notes->toPlainText(), QString::fromUtf8("line one\nline tw\u00f6"));
  }
};

}  // namespace mw::testing

MW_CONTROLS_TEST(mw::testing::ChoicesTest)
#include "choices_test.moc"
