// TTzMemo: the whole text of a memo field.  Typing puts the dataset into
// edit state; the text is written when the control loses the focus or the
// dataset posts.  Characters outside Windows-1252 are refused as typed.
#pragma once

#include <QPlainTextEdit>

#include "controls/escape_undo.h"
#include "controls/fieldbinding.h"
#include "controls/tzmaskedit.h"

namespace mw::controls {

class TTzMemo : public QPlainTextEdit, public TTzFieldBinding {
  Q_OBJECT

 public:
  explicit TTzMemo(QWidget* parent = nullptr);

  QString Text() const { return toPlainText(); }
  TCaptionPos CaptionPos() const { return caption_pos_; }
  void SetCaptionPos(TCaptionPos pos);
  QLabel* Caption() const { return FindCaption(this); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  bool BeginChange(const QString& typed);
  void DataChange();
  void UpdateData();
  void OnTextChanged();

  bool loading_ = false;
  TEscapeUndo escape_;
  TCaptionPos caption_pos_ = TCaptionPos::cpDetached;
};

}  // namespace mw::controls
