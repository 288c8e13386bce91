#include "controls/tzradiogroup.h"

#include <QGridLayout>
#include <QRadioButton>

#include "controls/apperror.h"
#include "controls/textbridge.h"

namespace mw::controls {

TTzRadioGroup::TTzRadioGroup(QWidget* parent)
    : QGroupBox(parent), TTzFieldBinding(this), layout_(new QGridLayout(this)) {
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnUpdateData = [this] { UpdateData(); };
  connect(&buttons_, &QButtonGroup::idClicked, this, &TTzRadioGroup::ChooseItem);
}

void TTzRadioGroup::SetItems(const QStringList& items) {
  items_ = items;
  Rebuild();
}

void TTzRadioGroup::SetValues(const QStringList& values) {
  values_ = values;
  DataChange();
}

void TTzRadioGroup::SetColumns(int columns) {
  columns_ = std::max(columns, 1);
  Rebuild();
}

QString TTzRadioGroup::Value(int index) const {
  if (index < 0 || index >= items_.size()) return {};
  const QString value = values_.value(index);
  return value.isEmpty() ? items_[index] : value;
}

void TTzRadioGroup::Rebuild() {
  for (QAbstractButton* b : buttons_.buttons()) {
    buttons_.removeButton(b);
    delete b;
  }
  const int rows = (static_cast<int>(items_.size()) + columns_ - 1) / columns_;
  for (int i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(items_[i], this);
    button->setObjectName(objectName() + QString::number(i));
    buttons_.addButton(button, i);
    layout_->addWidget(button, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
  }
  DataChange();
}

int TTzRadioGroup::ItemIndex() const { return buttons_.checkedId(); }

void TTzRadioGroup::ShowIndex(int index) {
  // An exclusive group cannot clear its choice, so it stops being one briefly.
  buttons_.setExclusive(false);
  for (QAbstractButton* b : buttons_.buttons()) b->setChecked(buttons_.id(b) == index);
  buttons_.setExclusive(true);
}

void TTzRadioGroup::DataChange() {
  if (choosing_) return;
  dataset::TTzField* f = Field();
  const QString text = f != nullptr ? ToQString(f->AsString()) : QString();
  int index = -1;
  for (int i = 0; f != nullptr && i < items_.size() && index < 0; ++i) {
    if (Value(i) == text) index = i;
  }
  ShowIndex(index);
}

void TTzRadioGroup::UpdateData() {
  dataset::TTzField* f = Field();
  if (f != nullptr && ItemIndex() >= 0) f->SetAsString(ToAnsi(Value(ItemIndex())));
}

void TTzRadioGroup::ChooseItem(int index) {
  const bool written = Guarded([&] {
    if (!link_.Edit()) return DataChange();
    ShowIndex(index);
    link_.Modified();
    choosing_ = true;
    try {
      link_.UpdateRecord();
    } catch (...) {
      choosing_ = false;
      throw;
    }
    choosing_ = false;
  });
  if (!written) DataChange();
}

}  // namespace mw::controls
