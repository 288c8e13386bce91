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
using mw::testing::OnlyMatter;
using mw::testing::Record;

namespace {

// Each schedule's component, table and identifying box.
struct Schedule {
  const char* component;
  const char* table;
  const char* ident;
};
const Schedule kSchedules[] = {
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

// A box of the schedule other than its identifying one.
QWidget* OtherBox(const TSchedulePanel* panel, const char* ident) {
  for (QWidget* box : panel->Boxes()) {
    if (box->objectName() != ident) return box;
  }
  return nullptr;
}

class AssetsTest : public QObject, public mw::testing::ScheduleFixture {
  Q_OBJECT

  using Step = std::function<void(TF_Assets*)>;
  void Assets(Step step = nullptr) { Run<TF_Assets>(&mw::app::TF_Main::Assets1Click, step); }
  static TSchedulePanel* Panel(TF_Assets* s, const char* component) { return s->Schedule(component); }

 private slots:
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void aNewMatterGetsOneEmptyRecordPerSchedule() {
    Start("Smith");
    Assets([](TF_Assets* s) {
      QCOMPARE(s->windowTitle(), QString("Assets - Smith"));
      QCOMPARE(s->findChild<QLabel*>("StatusText")->text(),
               QString("   Press + to add a new account. Press - to delete the current account."));
      QCOMPARE(s->Schedules().size(), std::size(kSchedules));
      for (const Schedule& sc : kSchedules) {
        QCOMPARE(Panel(s, sc.component)->Table().State(), mw::dataset::TDataSetState::dsInsert);
        // Every box is bound to a field of its table.
        for (QWidget* box : Panel(s, sc.component)->Boxes()) {
          auto* binding = dynamic_cast<mw::controls::TTzFieldBinding*>(box);
          QVERIFY2(binding != nullptr && binding->Field() != nullptr,
                   qPrintable(QString(sc.component) + "." + box->objectName()));
        }
      }
    });
    Assets();  // opened again: the records are edited, none added
    for (const Schedule& sc : kSchedules) {
      const auto records = Stored(sc.table);
      QCOMPARE(records.size(), size_t{1});
      QCOMPARE(records[0].at("matter"), std::string("Smith"));
      QVERIFY2(OnlyMatter(records[0], sc.table), sc.table);
    }
  }

  void aFurtherRecordNeedsItsIdentifyingBox() {
    Start("Smith");
    Assets();
    Assets([](TF_Assets* s) {
      for (const Schedule& sc : kSchedules) {
        TSchedulePanel* p = Panel(s, sc.component);
        p->InsertClick();
        Type(OtherBox(p, sc.ident), "5");
      }
    });
    for (const Schedule& sc : kSchedules) QVERIFY2(Stored(sc.table).size() == 1, sc.table);
    Assets([](TF_Assets* s) {
      for (const Schedule& sc : kSchedules) {
        TSchedulePanel* p = Panel(s, sc.component);
        p->InsertClick();
        Type(OtherBox(p, sc.ident), "5");
        Type(p->Box(sc.ident), "Given");
      }
    });
    for (const Schedule& sc : kSchedules) {
      const auto records = Stored(sc.table);
      QVERIFY2(records.size() == 2, sc.table);
      QCOMPARE(records[1].at(sc.ident), std::string("Given"));
      QCOMPARE(records[1].at("matter"), std::string("Smith"));
    }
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
    const auto records = Stored("checking");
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
      QCOMPARE(p->BoxText("location"), QString());
      Type(p->Box("location"), "Wallet");
      Type(p->Box("amt"), "12.5");
      p->PriorClick();
      QCOMPARE(p->BoxText("location"), QString("Safe"));
      p->NextClick();
      QCOMPARE(p->BoxText("location"), QString("Wallet"));
      QCOMPARE(p->BoxText("amt"), QString("12.5"));
      ui->confirm_answers = {false};
      p->DeleteClick();
      QCOMPARE(p->BoxText("location"), QString("Wallet"));
      ui->confirm_answers = {true};
      p->DeleteClick();
      QCOMPARE(p->BoxText("location"), QString("Safe"));
      QCOMPARE(ui->log.count("Confirm: Delete record?"), 2);
    });
    const auto records = Stored("cash");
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
    for (const Record& r : Stored("cash")) seen.insert({r.at("matter"), r.at("location")});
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
    const auto records = Stored("realestate");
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
    TF_Assets screen;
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
