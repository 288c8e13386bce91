// TTzRadioGroup: one field chosen from a list of entries.
//
// Each entry's value is its line in Values when that line is there and not
// empty, else the entry's text.  The entry shown selected is the first whose
// value equals the field's text exactly; none when no value does.  Choosing
// an entry puts the dataset into edit state and writes its value; the entry
// stays shown until the record is read again, also when the stored form of
// its value reads back differently (a blank reads back empty).
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

#include "controls/fieldbinding.h"

class QGridLayout;

namespace mw::controls {

class TTzRadioGroup : public QGroupBox, public TTzFieldBinding {
  Q_OBJECT

 public:
  explicit TTzRadioGroup(QWidget* parent = nullptr);

  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);
  QStringList Values() const { return values_; }
  void SetValues(const QStringList& values);
  int Columns() const { return columns_; }
  void SetColumns(int columns);

  QString Value(int index) const;
  // The selected entry, -1 for none.
  int ItemIndex() const;
  // Selects an entry as the user would: auto-edit, then the value is written.
  void ChooseItem(int index);
  QAbstractButton* Button(int index) const { return buttons_.button(index); }

 private:
  void Rebuild();
  void ShowIndex(int index);
  void DataChange();
  void UpdateData();

  QStringList items_;
  QStringList values_;
  int columns_ = 1;
  QButtonGroup buttons_;
  QGridLayout* layout_;
  bool choosing_ = false;  // the user's entry is being written
};

}  // namespace mw::controls
