// TTzListBox: a list of texts filled by the program, one of which is
// matched to a field.  The entry equal to the field's text (letter case
// aside) is highlighted, or none.  A click puts the dataset into edit state
// and marks the link modified; the highlighted text (or empty text) is
// written when the control loses the focus or the dataset posts.
#pragma once

#include <QListWidget>

#include "controls/fieldbinding.h"

namespace mw::controls {

class TTzListBox : public QListWidget, public TTzFieldBinding {
  Q_OBJECT

 public:
  explicit TTzListBox(QWidget* parent = nullptr);

  void SetItems(const QStringList& items);
  QStringList Items() const;
  // The highlighted entry, -1 for none.
  int ItemIndex() const;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void DataChange();
  void UpdateData();
  void OnUserSelection();
  void ShowRow(int row);

  bool loading_ = false;
};

}  // namespace mw::controls
