// The assets screen as the user works it: opened from the main window for
// the current matter, schedules filled in, records added, browsed and
// deleted, closed.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <set>

#include "schedule_fixture.h"

using mw::schedules::TF_Assets;
using mw::schedules::TSchedulePanel;
using mw::testing::Record;

namespace {

const mw::testing::ScheduleCase kSchedules[] = {
    {"t_cash", "cash", "location"},        {"t_check", "checking", "instituton"},
    {"T_Savings", "savings", "instituton"}, {"T_Security", "security", "location"},
    {"T_Other", "othercash", "location"},  {"T_bonds", "bonds", "title"},
    {"T_Stocks", "stocks", "title"},       {"T_broker", "broker", "title"},
    {"T_loans", "loans", "source"},        {"T_business", "business", "type"},
    {"T_lifeins", "lifeins", "name"},      {"T_Vehicals", "vehicles", "title"},
    {"T_realestate", "realestate", "title"}, {"T_vested", "vested", "locassets"},
    {"T_contingent", "contingent", "location"}, {"T_household", "household", "location"},
    {"T_jewelry", "jewelry", "location"},  {"T_other2", "other2", "location"},
};

class AssetsTest : public QObject, public mw::testing::ScheduleFixture {
  Q_OBJECT

  using Step = std::function<void(TF_Assets*)>;
  void Assets(Step step = [](TF_Assets*) {}) { Run<TF_Assets>(&mw::app::TF_Main::Assets1Click, step); }
  static TSchedulePanel* Panel(TF_Assets* s, const char* component) { return s->Schedule(component); }
  // The panel's record line, once its deferred refresh has run.
  static QString CountText(TSchedulePanel* p) {
    QCoreApplication::processEvents();
    return p->findChild<QLabel*>("RecordCount")->text();
  }

 private slots:
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void aNewMatterGetsOneEmptyRecordPerSchedule() {
    Start("Smith");
    Assets([](TF_Assets* s) {
      QCOMPARE(s->windowTitle(), QString("Assets - Smith"));
      // The status line names the keys of the buttons, which typing cannot reach.
      const QString status = s->findChild<QLabel*>("StatusText")->text();
      QVERIFY(status.startsWith("   Press + (Ctrl+Ins) to add a new account. Press - (Ctrl+Del) to delete"));
      QVERIFY(status.contains("Ctrl+PgUp") && status.contains("Ctrl+PgDown"));
      QCOMPARE(s->Schedules().size(), std::size(kSchedules));
      for (const auto& sc : kSchedules) {
        QCOMPARE(Panel(s, sc.component)->Table().State(), mw::dataset::TDataSetState::dsInsert);
      }
      CheckBoxesBound(s->Schedules());
    });
    Assets();  // opened again: the records are edited, none added
    CheckOneEmptyRecordEach(kSchedules, "Smith");
  }

  void aFurtherRecordNeedsItsIdentifyingBox() {
    Start("Smith");
    CheckFurtherRecordsNeedTheirBox<TF_Assets>(&mw::app::TF_Main::Assets1Click, kSchedules);
  }

  void clearingTheOnlyRecordsIdentifyingBoxKeepsTheStoredRecord() {
    Start("Smith");
    Assets([](TF_Assets* s) { Type(Panel(s, "t_check")->Box("instituton"), "First Bank"); });
    Assets([](TF_Assets* s) {
      TSchedulePanel* p = Panel(s, "t_check");
      QCOMPARE(p->BoxText("instituton"), QString("First Bank"));
      Clear(p->Box("instituton"));
      Type(p->Box("accountnum"), "123");
      s->accept();
    });
    const auto records = Records("checking");
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].at("instituton"), std::string("First Bank"));
    QCOMPARE(records[0].at("accountnum"), std::string());
  }

  void browsingAddingAndDeleting() {
    Start("Smith");
    Assets([this](TF_Assets* s) {
      TSchedulePanel* p = Panel(s, "t_cash");
      Type(p->Box("location"), "Safe");
      p->InsertClick();
      QCOMPARE(CountText(p), QString("1 record, new record"));
      QCOMPARE(p->BoxText("location"), QString());
      Type(p->Box("location"), "Wallet");
      Type(p->Box("amt"), "12.5");
      p->PriorClick();
      QCOMPARE(p->BoxText("location"), QString("Safe"));
      QCOMPARE(CountText(p), QString("Record 1 of 2"));
      p->NextClick();
      QCOMPARE(p->BoxText("location"), QString("Wallet"));
      QCOMPARE(p->BoxText("amt"), QString("12.50"));
      QCOMPARE(CountText(p), QString("Record 2 of 2"));
      UI().confirm_answers = {false};
      p->DeleteClick();
      QCOMPARE(p->BoxText("location"), QString("Wallet"));
      UI().confirm_answers = {true};
      p->DeleteClick();
      QCOMPARE(p->BoxText("location"), QString("Safe"));
      QCOMPARE(UI().log.count("Confirm: Delete record?"), 2);
    });
    const auto records = Records("cash");
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].at("location"), std::string("Safe"));
  }

  void mattersDifferingInCaseOrBlanksNeverMeet() {
    Append("cash", {{"matter", " smith"}, {"location", "blank in front"}});
    Append("cash", {{"matter", "SMITH"}, {"location", "upper"}});
    Start("smith");
    Assets([](TF_Assets* s) {
      TSchedulePanel* p = Panel(s, "t_cash");
      QCOMPARE(p->Table().GetFilteredCount(), 0u);
      QCOMPARE(p->BoxText("location"), QString());
      Type(p->Box("location"), "lower");
    });
    CreateMatter("Smith");
    Assets([](TF_Assets* s) { QCOMPARE(Panel(s, "t_cash")->BoxText("location"), QString()); });
    std::multiset<std::pair<std::string, std::string>> seen;
    for (const Record& r : Records("cash")) seen.insert({r.at("matter"), r.at("location")});
    const std::multiset<std::pair<std::string, std::string>> expected = {
        {" smith", "blank in front"}, {"SMITH", "upper"}, {"smith", "lower"}, {"Smith", ""}};
    QVERIFY(seen == expected);
  }

  void realEstateLeavesLocassetsAlone() {
    Append("realestate", {{"matter", "Smith"}, {"locassets", "Vault 9"}, {"title", "Old"}});
    Start("Smith");
    Assets([](TF_Assets* s) {
      TSchedulePanel* p = Panel(s, "T_realestate");
      QVERIFY(p->Box("locassets") == nullptr);
      QCOMPARE(p->BoxText("title"), QString("Old"));
      Clear(p->Box("title"));
      Type(p->Box("title"), "Both");
    });
    const auto records = Records("realestate");
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].at("title"), std::string("Both"));
    QCOMPARE(records[0].at("locassets"), std::string("Vault 9"));
  }

  void boxesFollowTheInputOrderAcrossAllSchedules() {
    Start("Smith");
    Assets([](TF_Assets* s) {
      // Tab runs from box to box, schedule after schedule.
      std::vector<QWidget*> expected;
      for (TSchedulePanel* p : s->Schedules()) expected.insert(expected.end(), p->Boxes().begin(), p->Boxes().end());
      std::vector<QWidget*> chain;
      QWidget* w = expected.front();
      do {
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
        w = w->nextInFocusChain();
      } while (w != expected.front() && chain.size() < expected.size());
      QVERIFY(chain == expected);
      const struct {
        const char* component;
        QStringList boxes;
      } orders[] = {
          {"T_Savings", {"instituton", "accountnum", "title", "dteopn", "type", "source", "balance"}},
          {"T_contingent", {"desc", "location", "title", "vdate", "adate", "source", "method", "value", "orgprice"}},
          {"T_other2", {"desc", "location", "title", "source", "unpaid", "value", "orgprice"}},
      };
      for (const auto& o : orders) {
        QStringList names;
        for (QWidget* box : Panel(s, o.component)->Boxes()) names << box->objectName();
        QCOMPARE(names, o.boxes);
      }
      QCOMPARE(Panel(s, "T_other2")->findChild<QLabel*>("orgpriceLabel")->text(), QString("Original price or value"));
    });
  }

  void theIndexMovesToASchedule() {
    Start("Smith");
    Assets([](TF_Assets* s) {
      s->show();
      QVERIFY(QTest::qWaitForWindowExposed(s));
      QListWidget* index = s->ScheduleList();
      QCOMPARE(index->item(0)->text(), QString("Cash Accounts"));  // a heading, then its schedules
      const auto found = index->findItems("Household furnishings", Qt::MatchExactly);
      QCOMPARE(found.size(), 1);
      index->setCurrentItem(found.front());
      QScrollBar* bar = s->ScrollBox()->verticalScrollBar();
      QVERIFY(bar->value() > 0);
      QCOMPARE(bar->value(), std::min(s->Schedule("T_household")->y(), bar->maximum()));
      s->hide();
    });
  }

  void aScreenForPrintingHoldsItsTablesClosed() {
    Start("Smith");
    TF_Assets screen(Main().Session());
    const auto tables = screen.Tables();
    const auto keys = screen.TableKeys();
    QCOMPARE(tables.size(), std::size(kSchedules));
    for (size_t i = 0; i < tables.size(); ++i) {
      QCOMPARE(tables[i]->Name, std::string(kSchedules[i].component));
      QCOMPARE(keys[i], std::string(kSchedules[i].table));
      QVERIFY(!tables[i]->Active());
    }
    QVERIFY(!QFile::exists(Data() + "A_CashAcc_Cash.dbf"));
  }
};

}  // namespace

QTEST_MAIN(AssetsTest)
#include "assets_test.moc"
