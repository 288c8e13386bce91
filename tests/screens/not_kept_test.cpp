// A schedule record that would not be kept for want of its identifying box
// is never dropped without the user knowing: moving away from it or closing
// the screen asks first, unless the record is wholly empty.
#include "schedule_fixture.h"

using mw::dataset::TDataSetState;
using mw::schedules::TF_Assets;
using mw::schedules::TF_Liabilities;
using mw::schedules::TF_Summary;
using mw::schedules::TSchedulePanel;

namespace {

constexpr int kGoBack = 0;
constexpr int kDiscard = 1;

class NotKeptTest : public QObject, public mw::testing::ScheduleFixture {
  Q_OBJECT

  void Liabilities(std::function<void(TF_Liabilities*)> step = [](TF_Liabilities*) {}) {
    Run<TF_Liabilities>(&mw::app::TF_Main::Liabilities1Click, step);
  }
  void Assets(std::function<void(TF_Assets*)> step = [](TF_Assets*) {}) {
    Run<TF_Assets>(&mw::app::TF_Main::Assets1Click, step);
  }
  QStringList Asked() const {
    QStringList asked;
    for (const QString& line : const_cast<NotKeptTest*>(this)->UI().log) {
      if (line.startsWith("Ask: ")) asked << line;
    }
    return asked;
  }
  static QString Question(const QString& warning) {
    return "Ask: " + warning + " [Go back and complete it|Discard it]";
  }

 private slots:
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // A second record with data but no identifying box: "<" asks; going back
  // keeps it in hand, discarding lets it go.  A wholly empty one goes silently.
  void movingAwayFromARecordThatWouldNotBeKeptAsksFirst() {
    struct Case {
      const char* component;
      const char* table;
      const char* field;  // typed into; nullptr for a wholly empty record
      const char* text;
      const char* warning;  // nullptr: no question
    };
    const Case cases[] = {
        {"T_mortpay", "mortpay", "odebt", "50000",
         "This mortgage has no date of incurring debt and will not be kept."},
        {"T_mortpay", "mortpay", "motrgagee", "Second Bank",
         "This mortgage has no date of incurring debt and will not be kept."},
        {"T_taxespay", "taxespay", "amount", "12", "This tax payable has no description of tax and will not be kept."},
        {"T_AP", "ap", nullptr, nullptr, nullptr},
    };
    Start("Smith");
    Liabilities();  // every schedule's first record stored
    for (const Case& c : cases) {
      UI().log.clear();
      Liabilities([&](TF_Liabilities* s) {
        TSchedulePanel* p = s->Schedule(c.component);
        p->InsertClick();
        if (c.field != nullptr) Type(p->Box(c.field), c.text);
        UI().choice_answers = {kGoBack};
        p->PriorClick();
        if (c.warning == nullptr) {
          QVERIFY2(Asked().isEmpty(), c.table);
          QVERIFY(p->Table().State() != TDataSetState::dsInsert);
          return;
        }
        QCOMPARE(Asked(), QStringList{Question(c.warning)});
        QCOMPARE(p->Table().State(), TDataSetState::dsInsert);  // still in hand, as typed
        QCOMPARE(p->Table().FieldByName(c.field)->AsString(), std::string(c.text));
        UI().choice_answers = {kDiscard};
        p->PriorClick();
        QVERIFY(p->Table().State() != TDataSetState::dsInsert);
      });
      QCOMPARE(Records(c.table).size(), size_t{1});
    }
  }

  void closingTheScreenAsksTooAndGoingBackKeepsItOpen() {
    Start("Smith");
    Liabilities();
    Liabilities([this](TF_Liabilities* s) {
      TSchedulePanel* p = s->Schedule("T_mortpay");
      p->InsertClick();
      Type(p->Box("odebt"), "50000");
      UI().choice_answers = {kGoBack};
      s->show();
      s->reject();
      QVERIFY(s->isVisible());  // back to the record
      QCOMPARE(Asked().size(), 1);
      // Completed, it is kept without a question.
      Type(p->Box("ddate"), "03/04/2005");
    });
    QCOMPARE(Asked().size(), 1);
    const auto mortgages = Records("mortpay");
    QCOMPARE(mortgages.size(), size_t{2});
    QCOMPARE(mortgages[1].at("odebt"), std::string("50000"));
  }

  // A stored record whose identifying box is emptied keeps its stored
  // values; the user is told the changes go.
  void emptyingTheIdentifyingBoxOfAStoredRecordAsksBeforeTheChangeIsUndone() {
    Append("checking", {{"matter", "Smith"}, {"instituton", "First Bank"}});
    Append("checking", {{"matter", "Smith"}, {"instituton", "Second Bank"}, {"balance", "10"}});
    Start("Smith");
    Assets([this](TF_Assets* s) {
      TSchedulePanel* p = s->Schedule("t_check");
      p->NextClick();
      QCOMPARE(p->BoxText("instituton").trimmed(), QString("Second Bank"));
      Clear(p->Box("instituton"));
      UI().choice_answers = {kDiscard};
      p->PriorClick();
      QCOMPARE(Asked(), QStringList{Question(
                            "This checking account has no financial institution; your changes to it will not be kept.")});
    });
    QCOMPARE(Records("checking")[1].at("instituton"), std::string("Second Bank"));
  }

  void theSummarysTransferLinesAskToo() {
    Start("Smith");
    Run<TF_Summary>(&mw::app::TF_Main::Summary1Click);
    Run<TF_Summary>(&mw::app::TF_Main::Summary1Click, [this](TF_Summary* s) {
      TSchedulePanel* p = s->Transfers();
      p->InsertClick();
      Type(p->Box("desc"), "Boat");
      UI().choice_answers = {kDiscard};
      p->PriorClick();
    });
    QCOMPARE(Asked(), QStringList{Question("This transfer has no date of transfer and will not be kept.")});
    QCOMPARE(Records("axfered").size(), size_t{1});
  }
};

}  // namespace

QTEST_MAIN(NotKeptTest)
#include "not_kept_test.moc"
