#include "controls/tzdbgrid.h"

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "controls/amounttext.h"
#include "controls/interaction.h"
#include "controls/textbridge.h"
#include "controls/tzedit.h"
#include "dataset/tzdbf.h"

namespace mw::controls {
namespace {

// The cell editor refuses, by name, a character its field cannot store.
class CellEditor : public QLineEdit {
 public:
  CellEditor(dataset::TTzField* field, dataset::TTzDbf* table, QWidget* parent)
      : QLineEdit(parent), field_(field), table_(table) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!command && !event->text().isEmpty() && RefuseUnstorable(event->text(), field_, table_)) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    if (!event->commitString().isEmpty() && RefuseUnstorable(event->commitString(), field_, table_)) {
      event->accept();
      return;
    }
    QLineEdit::inputMethodEvent(event);
  }

 private:
  dataset::TTzField* field_;
  dataset::TTzDbf* table_;
};

class FieldDelegate : public QStyledItemDelegate {
 public:
  FieldDelegate(TTzDbfTableModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    dataset::TTzField* f = model_->ColumnField(index.column());
    if (f == nullptr) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = new CellEditor(f, model_->Source()->DataSet(), parent);
    line->setFrame(false);
    auto* validator = new TAnsiValidator(line);
    validator->MaxLength = f->DataType() == 'D' ? 0 : FieldMaxLength(*f);
    // A number is limited to what its field holds as it is typed.
    validator->Accepts = [f](const QString& text) { return NumberEntryRefusal(*f, text).isEmpty(); };
    line->setValidator(validator);
    line->setAlignment(model_->data(index, Qt::TextAlignmentRole).value<Qt::Alignment>());
    return line;
  }

 private:
  TTzDbfTableModel* model_;
};

}  // namespace

TTzDbGrid::TTzDbGrid(QWidget* parent) : QTableView(parent), model_(new TTzDbfTableModel(this)) {
  setModel(model_);
  setItemDelegate(new FieldDelegate(model_, this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->hide();
  connect(model_, &TTzDbfTableModel::CurrentRowChanged, this, &TTzDbGrid::FollowDataSet);
}

void TTzDbGrid::FollowDataSet(int row) {
  following_ = true;
  if (row >= 0) {
    setCurrentIndex(model_->index(row, std::min(column_, std::max(model_->columnCount() - 1, 0))));
  } else {
    setCurrentIndex(QModelIndex());
  }
  following_ = false;
}

void TTzDbGrid::GoToCell(int row, int column) {
  column_ = column;
  const QModelIndex cell = model_->index(row, column);
  if (!cell.isValid()) return;
  following_ = true;
  setCurrentIndex(cell);
  following_ = false;
  scrollTo(cell);
}

void TTzDbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) column_ = current.column();
  if (!following_ && current.isValid() && current.row() != previous.row()) model_->SetCurrentRow(current.row());
}

bool TTzDbGrid::AtEnd(bool next) const {
  const QModelIndex at = currentIndex();
  if (!at.isValid()) return true;
  return next ? at.row() == model_->rowCount() - 1 && at.column() == model_->columnCount() - 1
              : at.row() == 0 && at.column() == 0;
}

// Tab goes from cell to cell and, past the last one (Shift+Tab: before
// the first), on to the next control instead of round the grid again.
bool TTzDbGrid::focusNextPrevChild(bool next) {
  if (AtEnd(next)) return QAbstractScrollArea::focusNextPrevChild(next);
  return QTableView::focusNextPrevChild(next);
}

void TTzDbGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  if ((next || hint == QAbstractItemDelegate::EditPreviousItem) && AtEnd(next)) {
    // Tab out of the last cell typed in stays there, ready for Insert;
    // a further Tab leaves the grid.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return;
  }
  QTableView::closeEditor(editor, hint);
}

void TTzDbGrid::keyPressEvent(QKeyEvent* event) {
  if (state() != QAbstractItemView::EditingState) {
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
      model_->InsertRow();
      // Typing goes into the new line's first column, and Tab on from
      // there, never into the line the cursor came from.
      const int row = model_->CurrentRow();
      if (row >= 0) GoToCell(row, 0);
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
      const int row = currentIndex().row();
      if (row >= 0 && UI().Confirm(QStringLiteral("Delete record?"), {.ok_cancel = true})) model_->DeleteRow(row);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

}  // namespace mw::controls
