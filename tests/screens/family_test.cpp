// The family screen: the matter's one family record, found by key, edited
// through the screen's controls and stored when the screen closes.
#include <QCheckBox>
#include <QScrollArea>

#include "controls/tzcheckbox.h"
#include "controls/tzedit.h"
#include "controls/tzmemo.h"
#include "controls/tzradiogroup.h"
#include "schedules/tf_family.h"
#include "screens/screen_fixture.h"

using mw::controls::TTzRadioGroup;
using mw::schedules::TF_Family;
using mw::testing::Record;

namespace {

class FamilyTest : public QObject {
  Q_OBJECT

 private:
  mw::testing::ScreenFixture f_;

  void Family(std::function<void(TF_Family*)> step = [](TF_Family*) {}) {
    f_.Run<TF_Family>(&mw::app::TF_Main::Family1Click, std::move(step));
  }
  std::vector<Record> FamilyOf(const std::string& matter) { return f_.Where("family", "matter", matter); }

  template <typename Control>
  static Control* Find(TF_Family* s, const char* name) {
    auto* c = s->findChild<Control*>(name);
    if (c == nullptr) qFatal("no control %s", name);
    return c;
  }
  static void Type(TF_Family* s, const char* field, const QString& text) {
    QWidget* w = s->findChild<QWidget*>(field);
    QVERIFY2(w != nullptr, field);
    QTest::keyClicks(w, text);
  }

 private slots:
  void init() { f_.SetUp(); }
  void cleanup() { f_.TearDown(); }

  void theFirstCommandStoresARecordWithOnlyTheMatter() {
    f_.Start("Smith");
    Family([](TF_Family* s) {
      QCOMPARE(s->windowTitle(), QString("Family Data"));
      QCOMPARE(s->T_Family().State(), mw::dataset::TDataSetState::dsInsert);
      QCOMPARE(Find<TTzRadioGroup>(s, "divsep")->ItemIndex(), -1);
    });
    const std::vector<Record> records = f_.Records("family");
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].at("matter"), std::string("Smith"));
    QCOMPARE(records[0].at("husbage"), std::string(""));
    QCOMPARE(records[0].at("childpri1"), std::string("False"));
  }

  void aSecondCommandEditsTheSameRecord() {
    f_.Start("Smith");
    Family([](TF_Family* s) {
      Type(s, "husbage", "45");
      Type(s, "wifeage", "1234");  // three characters at most
      Type(s, "deps", "2");
      mw::testing::TypeInto(s->findChild<QWidget*>("datemarrie"), "06151990");
      Type(s, "husbalim", "1250.75");
      Type(s, "depnames", "Ann, 12");
      QTest::keyClick(s->findChild<QWidget*>("depnames"), Qt::Key_Return);
      Type(s, "depnames", "Bob, 9");
      Type(s, "husbocc", "Carpenter");
      Type(s, "childhealt", "Good");
      Find<QCheckBox>(s, "childpri2")->click();
      Find<QCheckBox>(s, "rec1")->click();
      Find<TTzRadioGroup>(s, "custody")->ChooseItem(2);
      Find<TTzRadioGroup>(s, "resid")->ChooseItem(3);
    });
    Family([](TF_Family* s) {
      QCOMPARE(s->T_Family().State(), mw::dataset::TDataSetState::dsEdit);
      QCOMPARE(Find<mw::controls::TTzEdit>(s, "husbage")->text(), QString("45"));
      QCOMPARE(Find<TTzRadioGroup>(s, "custody")->ItemIndex(), 2);
      QCOMPARE(Find<TTzRadioGroup>(s, "resid")->ItemIndex(), 3);
      QVERIFY(Find<QCheckBox>(s, "childpri2")->isChecked());
      QVERIFY(!Find<QCheckBox>(s, "childpri1")->isChecked());
      Type(s, "husbage", "6");
    });
    const std::vector<Record> records = f_.Records("family");
    QCOMPARE(records.size(), size_t(1));
    const Record& r = records[0];
    QCOMPARE(r.at("husbage"), std::string("456"));
    QCOMPARE(r.at("wifeage"), std::string("123"));
    QCOMPARE(r.at("deps"), std::string("2"));
    QCOMPARE(QString::fromStdString(r.at("datemarrie")), QString("06/15/1990"));
    QCOMPARE(r.at("husbalim"), std::string("1250.75"));
    QCOMPARE(r.at("depnames"), std::string("Ann, 12\r\nBob, 9"));
    QCOMPARE(r.at("husbocc"), std::string("Carpenter"));
    QCOMPARE(r.at("childhealt"), std::string("Good"));
    QCOMPARE(r.at("childpri2"), std::string("True"));
    QCOMPARE(r.at("rec1"), std::string("True"));
    QCOMPARE(r.at("paying1"), std::string("False"));
    QCOMPARE(r.at("custody"), std::string("Joint"));
    QCOMPARE(r.at("resid"), std::string("N/A"));
  }

  // Each entry of the separated-or-divorced choice as stored and as shown
  // when the screen is opened again; "N/A" is a blank, shown as no entry.
  void separatedOrDivorced_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("separated") << 0 << "separated" << 0;
    QTest::newRow("divorced") << 1 << "divorced" << 1;
    QTest::newRow("N/A") << 2 << "" << -1;
  }
  void separatedOrDivorced() {
    QFETCH(int, entry);
    QFETCH(QString, stored);
    QFETCH(int, shown);
    f_.Start("Smith");
    Family([entry](TF_Family* s) {
      Find<TTzRadioGroup>(s, "divsep")->ChooseItem(entry);
      QCOMPARE(Find<TTzRadioGroup>(s, "divsep")->ItemIndex(), entry);
    });
    QCOMPARE(QString::fromStdString(FamilyOf("Smith").at(0).at("divsep")), stored);
    Family([shown](TF_Family* s) { QCOMPARE(Find<TTzRadioGroup>(s, "divsep")->ItemIndex(), shown); });
  }

  void aCustodyWrittenElsewhereShowsNoEntryAndStays() {
    f_.Start("Smith");
    f_.Main().General()->UpdateGeneral();
    {
      mw::dataset::TTzDbf family;
      mw::model::Configure(family, mw::model::Table("family"), mw::model::DataPath());
      family.Open();
      family.Insert();
      family.FieldByName("matter")->SetAsString("Smith");
      family.FieldByName("custody")->SetAsString("Grandma");
      family.Post();
    }
    Family([](TF_Family* s) { QCOMPARE(Find<TTzRadioGroup>(s, "custody")->ItemIndex(), -1); });
    QCOMPARE(FamilyOf("Smith").at(0).at("custody"), std::string("Grandma"));
    QCOMPARE(f_.Records("family").size(), size_t(1));
  }

  void mattersDifferingInCaseHaveTheirOwnRecords() {
    f_.Start("Smith");
    Family([](TF_Family* s) { Type(s, "husbocc", "Smith's"); });
    f_.CreateMatter("smith");
    Family([](TF_Family* s) {
      QCOMPARE(Find<mw::controls::TTzEdit>(s, "husbocc")->text(), QString(""));
      Type(s, "husbocc", "smith's");
    });
    f_.OpenMatter("Smith");
    Family([](TF_Family* s) { QCOMPARE(Find<mw::controls::TTzEdit>(s, "husbocc")->text(), QString("Smith's")); });
    QCOMPARE(f_.Records("family").size(), size_t(2));
    QCOMPARE(FamilyOf("smith").at(0).at("husbocc"), std::string("smith's"));
  }

  void everythingBelowTheChildrenScrolls() {
    f_.Start("Smith");
    Family([](TF_Family* s) {
      auto* panel = Find<QScrollArea>(s, "ScrollBox1")->widget();
      for (const char* inside : {"childpri1", "paying2", "wsupport", "priorcust", "resid", "husbaddr", "wifeedu",
                                 "childhealt"}) {
        QVERIFY2(panel->findChild<QWidget*>(inside) != nullptr, inside);
      }
      for (const char* above : {"husbage", "datediv", "divsep", "deps", "depnames", "custody"}) {
        QVERIFY2(panel->findChild<QWidget*>(above) == nullptr, above);
      }
    });
  }
};

}  // namespace

QTEST_MAIN(FamilyTest)
#include "family_test.moc"
