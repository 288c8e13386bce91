// TTzEdit: the masked edit bound to one field through a TTzFieldDataLink.
//
// It shows the field of the record in view, puts the dataset into edit
// state when the user starts to type, and writes the field when the user
// leaves it (or when the dataset posts).  While it has the focus, a date or
// numeric field without a mask of its own gets an automatic picture; the
// text is checked against the mask or picture on the way out.
#pragma once

#include "controls/escape_undo.h"
#include "controls/fieldbinding.h"
#include "controls/tzmaskedit.h"

namespace mw::controls {

// "Invalid input value.\r\nChanges in this data field will be discarded"
extern const char* const kInvalidInputMessage;

class TTzEdit : public TTzCustomMaskEditWCaption, public TTzFieldBinding {
  Q_OBJECT

 public:
  explicit TTzEdit(QWidget* parent = nullptr);

  // The automatic picture of a field ("" when it gets none).
  static QString AutoPicture(const dataset::TTzField& field);

 protected:
  bool BeginChange() override;
  void Changed() override;
  bool EscapePressed() override;
  void keyPressEvent(QKeyEvent* event) override;
  QString Unstorable(const QString& typed) const override;
  QString Refusal(const QString& text) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void DataChange();
  void ShowField();
  void EditingChange();
  void UpdateData();
  void Enter();
  void Exit();
  bool RefuseInvalid();
  void WriteField(const QString& text);

  bool entered_ = false;   // the focus visit is in progress
  bool exiting_ = false;
  TEditMaskStyle design_style_ = TEditMaskStyle::EditMask;
  QString design_mask_;
  QString entry_text_;
  TEscapeUndo escape_;
};

// MaxLength of a control bound to the field: its width; memo 5; logical the
// longest text accepted for true or false.
int FieldMaxLength(const dataset::TTzField& field);
// The field's text for a control: character fields without trailing
// blanks, amounts as 1,200.50, other numbers and dates as the field
// formats them.
QString FieldDisplayText(const dataset::TTzField& field);
// The same while a control edits it: amounts plain (1200.50), no amount
// (0) as an empty text to type into.
QString FieldEditText(const dataset::TTzField& field);
// Writes a control's text to the field: a date trimmed of blanks (fewer
// than 6 characters clear it), any other field trimmed of blanks and
// control characters.  Throws the field's conversion error, and refuses a
// number its field cannot hold (naming the largest it can) before writing.
void WriteControlText(dataset::TTzField& field, const QString& text);

}  // namespace mw::controls
