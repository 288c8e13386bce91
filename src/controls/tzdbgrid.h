// TTzDbGrid: a table view over TTzDbfTableModel that follows the dataset's
// current record both ways.  Insert starts a new record; Ctrl+Delete asks
// "Delete record?" and deletes the current one.  Cell editors refuse
// characters outside Windows-1252 and text wider than the field.
#pragma once

#include <QTableView>

#include "controls/tzdbfmodel.h"

namespace mw::controls {

class TTzDbGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TTzDbGrid(QWidget* parent = nullptr);

  TTzDbfTableModel* Model() const { return model_; }
  TTzDataSource* DataSource() const { return model_->Source(); }
  void SetDataSource(TTzDataSource* source) { model_->SetSource(source); }
  void SetColumns(std::vector<TTzColumn> columns) { model_->SetColumns(std::move(columns)); }
  // Puts the cursor on a cell of the dataset's current row, without moving the dataset.
  void GoToCell(int row, int column);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void FollowDataSet(int row);
  // The cursor is on the last cell (next) or the first one, or on none.
  bool AtEnd(bool next) const;

  TTzDbfTableModel* model_;
  bool following_ = false;
  int column_ = 0;  // the user's column, kept when the rows are read again
};

}  // namespace mw::controls
