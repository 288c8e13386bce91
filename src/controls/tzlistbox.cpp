#include "controls/tzlistbox.h"

#include <QFocusEvent>

#include "controls/apperror.h"
#include "controls/textbridge.h"

namespace mw::controls {

TTzListBox::TTzListBox(QWidget* parent) : QListWidget(parent), TTzFieldBinding(this) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnUpdateData = [this] { UpdateData(); };
  connect(this, &QListWidget::itemSelectionChanged, this, &TTzListBox::OnUserSelection);
}

void TTzListBox::SetItems(const QStringList& items) {
  loading_ = true;
  clear();
  addItems(items);
  loading_ = false;
  DataChange();
}

QStringList TTzListBox::Items() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << item(i)->text();
  return out;
}

int TTzListBox::ItemIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

void TTzListBox::ShowRow(int row) {
  loading_ = true;
  clearSelection();
  if (row >= 0) {
    setCurrentRow(row);
    item(row)->setSelected(true);
  }
  loading_ = false;
}

void TTzListBox::DataChange() {
  dataset::TTzField* f = Field();
  int match = -1;
  if (f != nullptr) {
    const QString text = ToQString(f->AsString());
    for (int i = 0; i < count() && match < 0; ++i) {
      if (item(i)->text().compare(text, Qt::CaseInsensitive) == 0) match = i;
    }
  }
  ShowRow(match);
}

void TTzListBox::OnUserSelection() {
  if (loading_) return;
  const int chosen = ItemIndex();
  bool editing = false;
  Guarded([&] { editing = link_.Edit(); });
  if (!editing) {
    DataChange();
    return;
  }
  // Going into edit state may have shown the record again; keep the choice.
  ShowRow(chosen);
  link_.Modified();
}

void TTzListBox::UpdateData() {
  dataset::TTzField* f = Field();
  if (f == nullptr) return;
  const int row = ItemIndex();
  f->SetAsString(row >= 0 ? ToAnsi(item(row)->text()) : std::string());
}

void TTzListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  Guarded([this] { link_.UpdateRecord(); });
}

}  // namespace mw::controls
