// A table model over a TTzDbf for the grids of the screens.
//
// Rows are the dataset's visible records in order (plus the record being
// inserted, shown last until it is posted); columns are chosen fields.  The
// model reads the records once per change of the view and keeps their texts,
// so painting never moves the dataset.  Editing a cell puts the dataset into
// edit state on that record and assigns the field; the record is posted
// when the current row changes or the screen posts.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "controls/datasource.h"

namespace mw::controls {

struct TTzColumn {
  QString field;
  QString title;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class TTzDbfTableModel : public QAbstractTableModel, private TTzDataLink {
  Q_OBJECT

 public:
  explicit TTzDbfTableModel(QObject* parent = nullptr);

  TTzDataSource* Source() const { return DataSource(); }
  void SetSource(TTzDataSource* source);
  const std::vector<TTzColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<TTzColumn> columns);
  dataset::TTzField* ColumnField(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The row of the dataset's current record; -1 when there is none.
  int CurrentRow() const;
  int64_t RecNoAt(int row) const;
  // Moves the dataset to the row's record (posting a pending change first).
  void SetCurrentRow(int row);
  // Starts a new record (the grid's Insert key).
  void InsertRow();
  // Deletes the row's record.
  void DeleteRow(int row);
  // Reads the visible records again.
  void Reload();

 signals:
  void CurrentRowChanged(int row);

 private:
  struct Row {
    int64_t recno = 0;
    QStringList values;
  };
  void DataEvent(dataset::TDataEvent event, dataset::TTzField* field) override;
  QStringList CurrentValues() const;
  void RefreshCurrent();
  void UpdateInsertRow();
  int RowOf(int64_t recno) const;

  std::vector<TTzColumn> columns_;
  std::vector<Row> rows_;
  bool inserting_ = false;  // the virtual last row is shown
  bool loaded_active_ = false;
  QStringList insert_values_;
};

}  // namespace mw::controls
