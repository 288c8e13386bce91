// TTzCheckBox: one field shown as checked, unchecked or undecided.
//
// On a logical field checked means true.  On a character field the box is
// checked when the text matches ValueChecked, unchecked when it matches
// ValueUnchecked and undecided otherwise (letter case and surrounding
// blanks do not count).  A click toggles between checked and unchecked and
// writes the value at once.
#pragma once

#include <QCheckBox>

#include "controls/fieldbinding.h"

namespace mw::controls {

class TTzCheckBox : public QCheckBox, public TTzFieldBinding {
  Q_OBJECT

 public:
  explicit TTzCheckBox(QWidget* parent = nullptr);

  QString ValueChecked = QStringLiteral("True");
  QString ValueUnchecked = QStringLiteral("False");

  // The state for a field text of a character field.
  Qt::CheckState StateForText(const QString& text) const;

 protected:
  void nextCheckState() override;

 private:
  void DataChange();
  void UpdateData();
};

}  // namespace mw::controls
