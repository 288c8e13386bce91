#include "controls/tzcheckbox.h"

#include "controls/apperror.h"
#include "controls/textbridge.h"

namespace mw::controls {

TTzCheckBox::TTzCheckBox(QWidget* parent) : QCheckBox(parent), TTzFieldBinding(this) {
  setTristate(true);  // shows undecided; a click never chooses it
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnUpdateData = [this] { UpdateData(); };
}

Qt::CheckState TTzCheckBox::StateForText(const QString& text) const {
  const QString t = text.trimmed();
  if (t.compare(ValueChecked.trimmed(), Qt::CaseInsensitive) == 0) return Qt::Checked;
  if (t.compare(ValueUnchecked.trimmed(), Qt::CaseInsensitive) == 0) return Qt::Unchecked;
  return Qt::PartiallyChecked;
}

void TTzCheckBox::DataChange() {
  dataset::TTzField* f = Field();
  if (f == nullptr) {
    setCheckState(Qt::Unchecked);
  } else if (f->DataType() == 'L') {
    setCheckState(f->AsBoolean() ? Qt::Checked : Qt::Unchecked);
  } else {
    setCheckState(StateForText(ToQString(f->AsString())));
  }
}

void TTzCheckBox::UpdateData() {
  dataset::TTzField* f = Field();
  if (f == nullptr) return;
  const bool checked = checkState() == Qt::Checked;
  if (f->DataType() == 'L') {
    f->SetAsBoolean(checked);
  } else {
    f->SetAsString(ToAnsi((checked ? ValueChecked : ValueUnchecked).trimmed()));
  }
}

void TTzCheckBox::nextCheckState() {
  Guarded([this] {
    if (!link_.Edit()) return;
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    link_.Modified();
    link_.UpdateRecord();
  });
}

}  // namespace mw::controls
