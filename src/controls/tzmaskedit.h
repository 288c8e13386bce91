// The masked single-line edit and its variant with a caption label.
//
// Without a mask it is a plain line edit that refuses characters outside
// Windows-1252 and text beyond MaxLength.  With a mask (edit-mask style or
// dBaseStyle picture, see editmask.h) every change goes through the mask.
// Changing keys, cut and paste first ask BeginChange(), which the data-aware
// edit answers by putting its dataset into edit state.
#pragma once

#include <QLineEdit>
#include <QPointer>

#include "controls/editmask.h"

class QLabel;

namespace mw::controls {

class TAnsiValidator;

class TTzCustomMaskEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TTzCustomMaskEdit(QWidget* parent = nullptr);

  // The text handed on: under a mask, fixed text as the mask says and
  // blanks as spaces; otherwise the text itself.
  QString Text() const;
  // The text as shown, with the mask's blank characters.
  QString EditText() const { return text(); }
  // Shows text, fitted into the mask when there is one.
  void SetText(const QString& text);
  bool IsMasked() const { return !mask_.IsEmpty(); }
  const TEditMask& Mask() const { return mask_; }

  // Edit commands with auto-edit and the mask applied.
  void CutToClipboard();
  void PasteFromClipboard();
  void ClearSelection();

  bool TabOnEnter = false;

 protected:
  TEditMaskStyle EditMaskStyle() const { return style_; }
  QString EditMask() const { return mask_text_; }
  void SetEditMask(TEditMaskStyle style, const QString& mask);
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int length);

  // Asked before a key, cut or paste changes the text; false refuses it.
  virtual bool BeginChange() { return !isReadOnly(); }
  // Told after the user changed the text.
  virtual void Changed() {}
  // Escape; the plain edit lets it through.
  virtual bool EscapePressed() { return false; }
  // Why typed text cannot be stored at all: a character without a place in
  // the character set, named (see UnstorableReason); empty when it can.
  virtual QString Unstorable(const QString& typed) const;
  // Why the text handed on, as a change would leave it, cannot be kept (a
  // number wider than its field); empty when it can.  A keystroke that would
  // leave it so is refused with a beep, a paste with this message.
  virtual QString Refusal(const QString&) const { return {}; }

  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  enum class MaskedOp { kBackspace, kDelete, kCut };
  // whole: a paste, refused whole with the reason rather than cut short.
  void TypeText(const QString& text, bool whole = false);
  void ApplyMasked(MaskedOp op);
  void SetMaskedText(const QString& text, int cursor);
  void OnTextEdited(const QString& text);

  TEditMaskStyle style_ = TEditMaskStyle::EditMask;
  QString mask_text_;
  TEditMask mask_;
  int max_length_ = 0;
  TAnsiValidator* validator_;
};

// Where a caption label stands relative to its control.
enum class TCaptionPos { cpDetached, cpAbove, cpLeft };

// Adds the optional caption label (the sibling named after the control with
// "Caption" appended) and makes the mask and length settings public.
class TTzCustomMaskEditWCaption : public TTzCustomMaskEdit {
  Q_OBJECT

 public:
  explicit TTzCustomMaskEditWCaption(QWidget* parent = nullptr) : TTzCustomMaskEdit(parent) {}

  using TTzCustomMaskEdit::EditMask;
  using TTzCustomMaskEdit::EditMaskStyle;
  using TTzCustomMaskEdit::MaxLength;
  using TTzCustomMaskEdit::SetMaxLength;
  void SetEditMaskStyle(TEditMaskStyle style) { TTzCustomMaskEdit::SetEditMask(style, EditMask()); }
  void SetEditMask(const QString& mask) { TTzCustomMaskEdit::SetEditMask(EditMaskStyle(), mask); }

  TCaptionPos CaptionPos() const { return caption_pos_; }
  void SetCaptionPos(TCaptionPos pos);
  QLabel* Caption() const;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TCaptionPos caption_pos_ = TCaptionPos::cpDetached;
};

// Finds the caption label of a control: a sibling QLabel named after it
// with "Caption" appended; null when there is none.
QLabel* FindCaption(const QWidget* control);
// Puts the caption above or to the left of the control (not when detached).
void PlaceCaption(QWidget* control, TCaptionPos pos);

}  // namespace mw::controls
