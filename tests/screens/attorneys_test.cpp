// The attorneys screen: opened from the File menu without a matter, it
// creates Attorney.dbf beside the statement's tables and keeps a row being
// typed when it closes.
#include <QHeaderView>

#include "app/tf_attorneys.h"
#include "controls/tzdbgrid.h"
#include "model/attorneys.h"
#include "screens/screen_fixture.h"

using mw::app::TF_Attorneys;

namespace {

class AttorneysTest : public QObject {
  Q_OBJECT

 private:
  mw::testing::ScreenFixture f_;

 private slots:
  void init() { f_.SetUp(); }
  void cleanup() { f_.TearDown(); }

  void aRowTypedIsKeptInTheAttorneyTable() {
    f_.Run<TF_Attorneys>(&mw::app::TF_Main::Attorneys1Click, [](TF_Attorneys* s) {
      auto* grid = s->findChild<mw::controls::TTzDbGrid*>("DBGrid1");
      QVERIFY(grid != nullptr);
      QStringList titles;
      for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
      QCOMPARE(titles, (QStringList{"Name", "Firm", "Address", "Address (continued)", "Telephone", "E-mail",
                                    "Default"}));
      mw::dataset::TTzDbf& t = s->Table();
      t.Insert();
      t.FieldByName("name")->SetAsString("Alan Lawyer");
      t.FieldByName("email")->SetAsString("alan@example.com");
      t.FieldByName("isdefault")->SetAsString("T");
    });
    QVERIFY(QFile::exists(f_.Data() + "Attorney.dbf"));
    mw::dataset::TTzDbf view("View");
    QVERIFY(mw::model::OpenAttorneys(view, mw::model::DataPath(), false));
    QVERIFY(mw::model::FindAttorney(view, ""));
    QCOMPARE(QString::fromStdString(view.FieldByName("name")->AsString()).trimmed(), QString("Alan Lawyer"));
    view.Close();
  }
};

}  // namespace

QTEST_MAIN(AttorneysTest)
#include "attorneys_test.moc"
