// The summary screen: the transfer lines with their date check and post
// check, and the support record with its choices and defaults.
#include <QFocusEvent>

#include "controls/tzradiogroup.h"
#include "schedule_fixture.h"

using mw::controls::TTzRadioGroup;
using mw::schedules::TF_Summary;
using mw::schedules::TSchedulePanel;

namespace {

class SummaryTest : public QObject, public mw::testing::ScheduleFixture {
  Q_OBJECT

  using Step = std::function<void(TF_Summary*)>;
  void Summary(Step step = [](TF_Summary*) {}) { Run<TF_Summary>(&mw::app::TF_Main::Summary1Click, step); }

  // The focus leaves the box; the check follows once the focus has moved.
  static void Leave(QWidget* box, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(box, &out);
    QCoreApplication::processEvents();
  }

 private slots:
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void aNewMatterGetsAnEmptyLineAndTheSupportDefaults() {
    Start("Smith");
    Summary([](TF_Summary* s) { QCOMPARE(s->windowTitle(), QString("Summary - Smith")); });
    Summary();  // again: nothing added
    const auto lines = Records("axfered");
    QCOMPARE(lines.size(), size_t{1});
    QVERIFY(mw::testing::OnlyMatter(lines[0], "axfered"));
    const auto support = Records("support");
    QCOMPARE(support.size(), size_t{1});
    QCOMPARE(support[0].at("matter"), std::string("Smith"));
    QCOMPARE(support[0].at("isretainer"), std::string("is"));
    QCOMPARE(support[0].at("arrears"), std::string("arrears"));
  }

  void aFurtherLineNeedsItsDate() {
    Start("Smith");
    Summary([](TF_Summary* s) { Type(s->Transfers()->Box("desc"), "Boat"); });
    for (const char* date : {"", "06/30/2024"}) {
      Summary([date](TF_Summary* s) {
        TSchedulePanel* p = s->Transfers();
        p->InsertClick();
        Type(p->Box("desc"), "Car");
        Type(p->Box("xferto"), "Brother");
        Type(p->Box("xdate"), date);
        Type(p->Box("value"), "9000");
      });
    }
    const auto lines = Records("axfered");
    QCOMPARE(lines.size(), size_t{2});
    QCOMPARE(lines[0].at("desc"), std::string("Boat"));
    QCOMPARE(lines[1].at("xdate"), std::string("06/30/2024"));
    QCOMPARE(lines[1].at("value"), std::string("9000"));
  }

  void leavingTheDateBoxChecksTheDate() {
    const struct {
      const char* text;
      bool error;
    } cases[] = {{"13/45/2003", true}, {"", true}, {"02/30/2004", true}, {"2004", true},
                 {"02/29/2004", false}, {"1/5/2003", false}, {"12/31/1999", false}};
    Start("Smith");
    Summary([&](TF_Summary* s) {
      QWidget* box = s->Transfers()->Box("xdate");
      for (const auto& c : cases) {
        Clear(box);
        Type(box, c.text);
        UI().messages.clear();
        Leave(box);
        QVERIFY2(UI().messages == (c.error ? QStringList{"Date Error"} : QStringList{}), c.text);
        QCOMPARE(UI().messages, c.error ? QStringList{"Date Error"} : QStringList{});
        QCOMPARE(s->Transfers()->BoxText("xdate"), QString(c.text));
      }
      // The window losing the focus is no leaving of the box.
      Clear(box);
      Type(box, "13/45/2003");
      UI().messages.clear();
      Leave(box, Qt::ActiveWindowFocusReason);
      QVERIFY(UI().messages.isEmpty());
      Leave(box);
      QCOMPARE(UI().messages, QStringList{"Date Error"});
    });
    // The check does not hold the text back.
    QCOMPARE(Records("axfered").at(0).at("xdate"), std::string("13/45/2003"));
  }

  void supportChoicesAndBoxesAreStoredAsShown() {
    const struct {
      const char* field;
      int item;
      const char* stored;
    } choices[] = {
        {"dpresent", 1, "Receiving"}, {"presper", 0, "week"},  {"psep", 2, "N/A"},
        {"sepper", 1, "month"},       {"paymade", 1, "pursuant to court order or judgment"},
        {"arrears", 1, "no arrears"}, {"childper", 2, "N/A"},  {"selfper", 0, "week"},
        {"dayof", 1, "month"},        {"isretainer", 1, "is not"},
    };
    const struct {
      const char* field;
      const char* typed;
      const char* stored;
    } boxes[] = {
        {"damt1", "250.5", "250.5"}, {"expfor", "groceries", "groceries"}, {"childamt", "100", "100"},
        {"childtot", "300", "300"},  {"feememo", "hourly", "hourly"},      {"acctbasis", "flat rate", "flat rate"},
        {"attorney", "A. Lawyer", "A. Lawyer"}, {"sworndte", "01/02/2026", "01/02/2026"},
    };
    Start("Smith");
    Summary([&](TF_Summary* s) {
      for (const auto& c : choices) s->findChild<TTzRadioGroup*>(c.field)->ChooseItem(c.item);
      for (const auto& b : boxes) Type(s->findChild<QWidget*>(b.field), b.typed);
    });
    const auto support = Records("support");
    QCOMPARE(support.size(), size_t{1});
    for (const auto& c : choices) QCOMPARE(support[0].at(c.field), std::string(c.stored));
    for (const auto& b : boxes) QCOMPARE(support[0].at(b.field), std::string(b.stored));
    // A choice made stays made: the defaults apply to empty choices only.
    Summary([](TF_Summary* s) {
      QCOMPARE(s->findChild<TTzRadioGroup*>("isretainer")->ItemIndex(), 1);
      QCOMPARE(s->findChild<TTzRadioGroup*>("arrears")->ItemIndex(), 1);
    });
  }

  void everySupportFieldHasItsControl() {
    Start("Smith");
    Summary([](TF_Summary* s) {
      mw::dataset::TTzDbf& t = s->T_Support();
      for (int i = 1; i < t.FieldCount(); ++i) {
        const QString name = QString::fromStdString(t.Fields(i)->FieldName()).toLower();
        auto* binding = dynamic_cast<mw::controls::TTzFieldBinding*>(s->findChild<QWidget*>(name));
        QVERIFY2(binding != nullptr && binding->Field() == t.Fields(i), qPrintable(name));
      }
    });
  }

  void aScreenForPrintingHoldsItsTablesClosed() {
    mw::model::MatterSession session;
    TF_Summary screen(session);
    const auto tables = screen.Tables();
    QCOMPARE(tables.size(), size_t{2});
    QCOMPARE(tables[0]->Name, std::string("T_Axfered"));
    QCOMPARE(tables[1]->Name, std::string("T_Support"));
    QCOMPARE(screen.TableKeys(), (std::vector<std::string>{"axfered", "support"}));
    QVERIFY(!tables[0]->Active() && !tables[1]->Active());
  }
};

}  // namespace

QTEST_MAIN(SummaryTest)
#include "summary_test.moc"
