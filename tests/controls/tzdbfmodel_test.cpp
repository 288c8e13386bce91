// The table model and grid over a filtered dataset: rows in order, the
// current row both ways, editing through Edit and Post, insert and delete.
#include "controls/tzdbfmodel.h"

#include <QLineEdit>
#include <QTest>

#include "controls/controls_fixture.h"
#include "controls/controls_test.h"
#include "controls/tzdbgrid.h"
#include "dataset/tzfield.h"

namespace mw::testing {

using controls::TTzDbfTableModel;
using controls::TTzDbGrid;
using dataset::TDataSetState;

class TzDbfModelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<ControlsFixture> f_;
  TTzDbGrid* grid_ = nullptr;

  void Add(const std::string& name, double amount) {
    f_->table.Insert();
    f_->table.FieldByName("name")->SetAsString(name);
    f_->table.FieldByName("amount")->SetAsFloat(amount);
    f_->table.Post();
  }
  TTzDbfTableModel* Model() { return grid_->Model(); }
  QString Cell(int row, int column) { return Model()->index(row, column).data().toString(); }

 private slots:
  void init() {
    f_ = std::make_unique<ControlsFixture>();
    Add("Rent", 1000);
    Add("Skip", 1);
    Add("Gas", 20.25);
    f_->table.SetFilterToCB([](dataset::TTzDbf& t) { return t.FieldByName("name")->AsString() != "Skip"; });
    f_->table.First();
    grid_ = f_->Add(new TTzDbGrid);
    grid_->SetDataSource(&f_->source);
    grid_->SetColumns({{"name", "Description"}, {"amount", "Amount", Qt::AlignRight | Qt::AlignVCenter}});
  }
  void cleanup() { f_.reset(); }

  void RowsAreTheVisibleRecords() {
    QCOMPARE(Model()->rowCount(), 3);
    QCOMPARE(Model()->columnCount(), 2);
    QCOMPARE(Cell(0, 0), QString("Old"));
    QCOMPARE(Cell(1, 0), QString("Rent"));
    QCOMPARE(Cell(2, 0), QString("Gas"));
    QCOMPARE(Cell(2, 1), QString("20.25"));
    QCOMPARE(Model()->headerData(1, Qt::Horizontal).toString(), QString("Amount"));
    QCOMPARE(Model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    // Reading the rows left the dataset where it was.
    QCOMPARE(f_->Stored("name"), std::string("Old"));
    QCOMPARE(Model()->CurrentRow(), 0);
  }

  void TheCurrentRowFollowsBothWays() {
    grid_->setCurrentIndex(Model()->index(2, 0));
    QCOMPARE(f_->Stored("name"), std::string("Gas"));
    f_->table.Prior();
    QCOMPARE(grid_->currentIndex().row(), 1);
  }

  void EditingWritesThroughTheDataset() {
    QVERIFY(Model()->setData(Model()->index(1, 1), " 999.5 "));
    QCOMPARE(f_->table.State(), TDataSetState::dsEdit);
    QCOMPARE(Cell(1, 1), QString("999.50"));
    // Moving to another row posts the change.
    grid_->setCurrentIndex(Model()->index(2, 0));
    QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);
    f_->table.SetRecNo(2);
    QCOMPARE(f_->table.FieldByName("amount")->AsFloat(), 999.5);
    // A text that is not a number is reported and changes nothing.
    QVERIFY(!Model()->setData(Model()->index(1, 1), "abc"));
    QCOMPARE(f_->ui.log.size(), 1);
    QVERIFY(f_->ui.log[0].contains("'abc' is not a valid floating point value"));
  }

  // Amounts read as amounts in every row (never "0" beside "1234.57"), are
  // edited plainly and right-aligned whatever the column says.
  void AmountsReadLikeAmounts() {
    Add("Big", 1234567.5);
    Add("None", 0);
    grid_->SetColumns({{"name", "Description"}, {"amount", "Amount"}});  // no alignment given
    QCOMPARE(Cell(1, 1), QString("1,000.00"));
    QCOMPARE(Cell(3, 1), QString("1,234,567.50"));
    QCOMPARE(Cell(4, 1), QString("0.00"));
    QCOMPARE(Model()->index(4, 1).data(Qt::EditRole).toString(), QString("0.00"));
    QCOMPARE(Model()->index(3, 1).data(Qt::EditRole).toString(), QString("1234567.50"));
    QVERIFY(Model()->index(3, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QVERIFY(Model()->index(3, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
  }

  // What the amount field (N 10.2) cannot hold is refused with a message
  // naming the largest amount, and nothing is stored; the cell editor takes
  // no keystroke beyond it.
  void AnAmountTooWideIsRefused() {
    QVERIFY(!Model()->setData(Model()->index(1, 1), "123456789012"));
    QCOMPARE(f_->ui.messages.size(), 1);
    QVERIFY2(f_->ui.messages[0].contains("the largest value it holds is 9999999.99"), qPrintable(f_->ui.messages[0]));
    f_->table.Cancel();
    f_->table.SetRecNo(2);
    QCOMPARE(f_->table.FieldByName("amount")->AsFloat(), 1000.0);
    QVERIFY(f_->Show());
    grid_->setCurrentIndex(Model()->index(1, 1));
    grid_->edit(Model()->index(1, 1));
    auto* editor = grid_->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QString("1000.00"));
    editor->selectAll();
    QTest::keyClicks(editor, "123456789012");
    QCOMPARE(editor->text(), QString("1234567"));
  }

  void InsertAndDelete() {
    QVERIFY(f_->Show());
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Insert);
    QCOMPARE(f_->table.State(), TDataSetState::dsInsert);
    QCOMPARE(Model()->rowCount(), 4);
    QCOMPARE(Model()->CurrentRow(), 3);
    QVERIFY(Model()->setData(Model()->index(3, 0), "Water"));
    f_->table.Post();
    QCOMPARE(Model()->rowCount(), 4);
    QCOMPARE(Cell(3, 0), QString("Water"));

    grid_->setCurrentIndex(Model()->index(1, 0));
    f_->ui.confirm_answers = {false};
    QTest::keyClick(grid_, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f_->ui.log.last(), QString("Confirm: Delete record?"));
    QCOMPARE(Model()->rowCount(), 4);
    f_->table.SetHideDeletedRecs(true);
    QTest::keyClick(grid_, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(Model()->rowCount(), 3);
    QCOMPARE(Cell(1, 0), QString("Gas"));
  }

  void ACancelledPostDropsTheInsertedRow() {
    // The screens cancel a post from OnUpdateData when a record is incomplete.
    f_->source.OnUpdateData = [](controls::TTzDataSource& s) {
      if (s.DataSet()->FieldByName("name")->AsString().empty()) {
        s.DataSet()->Cancel();
        throw dataset::EAbort();
      }
    };
    Model()->InsertRow();
    QVERIFY(Model()->setData(Model()->index(3, 1), "5"));
    grid_->setCurrentIndex(Model()->index(0, 0));
    QCOMPARE(f_->table.State(), TDataSetState::dsBrowse);
    QCOMPARE(Model()->rowCount(), 3);
    QVERIFY(f_->ui.log.isEmpty());
    QCOMPARE(f_->table.RecordCount(), 4u);
  }
};

}  // namespace mw::testing

MW_CONTROLS_TEST(mw::testing::TzDbfModelTest)
#include "tzdbfmodel_test.moc"
