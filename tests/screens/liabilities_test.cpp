// The liabilities screen: its eight schedules, their identifying boxes and
// the accounts payable opening on the matter's first record.
#include "schedule_fixture.h"

using mw::schedules::TF_Liabilities;

namespace {

const mw::testing::ScheduleCase kSchedules[] = {
    {"T_AP", "ap", "debtor"},           {"T_notespayable", "notes", "debtor"}, {"T_InstallAP", "installap", "debtor"},
    {"T_LBroker", "lbroker", "ddate"},  {"T_mortpay", "mortpay", "ddate"},     {"T_taxespay", "taxespay", "desc"},
    {"T_loanslife", "loanslife", "ddate"}, {"T_OtherLiab", "otherliab", "debtor"},
};

class LiabilitiesTest : public QObject, public mw::testing::ScheduleFixture {
  Q_OBJECT

  using Step = std::function<void(TF_Liabilities*)>;
  void Liabilities(Step step = [](TF_Liabilities*) {}) { Run<TF_Liabilities>(&mw::app::TF_Main::Liabilities1Click, step); }

 private slots:
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void aNewMatterGetsOneEmptyRecordPerSchedule() {
    Start("Smith");
    Liabilities([](TF_Liabilities* s) {
      QCOMPARE(s->windowTitle(), QString("Liabilities - Smith"));
      QCOMPARE(s->Schedules().size(), std::size(kSchedules));
      CheckBoxesBound(s->Schedules());
    });
    Liabilities();
    CheckOneEmptyRecordEach(kSchedules, "Smith");
  }

  // Brokers, mortgages and insurance loans are identified by their date of
  // incurring debt, taxes by their description, the rest by the debtor.
  void aFurtherRecordNeedsItsIdentifyingBox() {
    Start("Smith");
    CheckFurtherRecordsNeedTheirBox<TF_Liabilities>(&mw::app::TF_Main::Liabilities1Click, kSchedules);
  }

  void accountsPayableOpenOnTheMattersFirstRecord() {
    for (const char* table : {"ap", "notes"}) {
      Append(table, {{"matter", "Other"}, {"debtor", "not ours"}});
      Append(table, {{"matter", "Smith"}, {"debtor", "first"}});
      Append(table, {{"matter", "Smith"}, {"debtor", "second"}});
    }
    Start("Smith");
    Liabilities([](TF_Liabilities* s) {
      QCOMPARE(s->Schedule("T_AP")->BoxText("debtor"), QString("first"));
      // The other schedules stay where the filter leaves them.
      QCOMPARE(s->Schedule("T_notespayable")->BoxText("debtor"), QString("second"));
      QCOMPARE(s->Schedule("T_AP")->Table().State(), mw::dataset::TDataSetState::dsEdit);
    });
    QCOMPARE(Records("ap").size(), size_t{3});
  }

  void aScreenForPrintingHoldsItsTablesClosed() {
    mw::model::MatterSession session;
    TF_Liabilities screen(session);
    const auto tables = screen.Tables();
    QCOMPARE(tables.size(), std::size(kSchedules));
    for (size_t i = 0; i < tables.size(); ++i) {
      QCOMPARE(tables[i]->Name, std::string(kSchedules[i].component));
      QCOMPARE(screen.TableKeys()[i], std::string(kSchedules[i].table));
      QVERIFY(!tables[i]->Active());
    }
  }
};

}  // namespace

QTEST_MAIN(LiabilitiesTest)
#include "liabilities_test.moc"
