#include "controls/tzmemo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "controls/apperror.h"
#include "controls/escape_undo.h"
#include "controls/textbridge.h"

namespace mw::controls {

TTzMemo::TTzMemo(QWidget* parent) : QPlainTextEdit(parent), TTzFieldBinding(this) {
  setReadOnly(true);
  setTabChangesFocus(true);
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnEditingChange = [this] { setReadOnly(!link_.Editing()); };
  link_.OnUpdateData = [this] { UpdateData(); };
  connect(this, &QPlainTextEdit::textChanged, this, &TTzMemo::OnTextChanged);
}

void TTzMemo::SetCaptionPos(TCaptionPos pos) {
  caption_pos_ = pos;
  PlaceCaption(this, pos);
}

void TTzMemo::moveEvent(QMoveEvent* event) {
  QPlainTextEdit::moveEvent(event);
  PlaceCaption(this, caption_pos_);
}

void TTzMemo::DataChange() {
  dataset::TTzField* f = Field();
  loading_ = true;
  setPlainText(f != nullptr ? MemoToQString(f->AsString()) : QString());
  loading_ = false;
}

void TTzMemo::OnTextChanged() {
  if (!loading_) link_.Modified();
}

void TTzMemo::UpdateData() {
  dataset::TTzField* f = Field();
  if (f == nullptr) return;
  bool exact = true;
  const std::string text = MemoToAnsi(toPlainText(), &exact);
  if (!exact) throw dataset::EConvertError("The memo holds a character that cannot be stored");
  f->SetAsString(text);
}

// Auto-edit for a change the user is about to make; refuses text that
// cannot be stored, by name, before anything changes.
bool TTzMemo::BeginChange(const QString& typed) {
  if (RefuseUnstorable(typed, Field(), link_.DataSet())) return false;
  bool editing = false;
  Guarded([&] { editing = link_.Edit(); });
  return editing;
}

void TTzMemo::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    const QString shown = toPlainText();
    dataset::TTzField* f = Field();
    if (!link_.IsModified() || TEscapeUndo::MayDiscard(shown, f != nullptr ? MemoToQString(f->AsString()) : QString())) {
      link_.Reset();
      escape_.Remember(shown, toPlainText());
      selectAll();
    }
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Undo)) {
    if (const auto back = escape_.TakeBack(toPlainText())) {
      if (BeginChange(QString())) setPlainText(*back);  // textChanged marks the field modified
      event->accept();
      return;
    }
  }
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  // By code point: an emoji arrives as two halves, neither printable alone.
  const bool typing = !command && !event->text().isEmpty() &&
                      (QChar::isPrint(event->text().toUcs4().value(0)) || key == Qt::Key_Return || key == Qt::Key_Enter);
  const bool changing = typing || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
                        event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
  if (changing && !BeginChange(typing ? event->text() : QString())) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TTzMemo::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && !BeginChange(event->commitString())) {
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

bool TTzMemo::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText();  // insertFromMimeData refuses unstorable text with a message
}

void TTzMemo::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText() || !BeginChange(source->text())) return;
  QPlainTextEdit::insertFromMimeData(source);
}

void TTzMemo::contextMenuEvent(QContextMenuEvent* event) {
  // Cut and delete through the menu must put the dataset into edit state too.
  QMenu menu(this);
  const bool selection = textCursor().hasSelection();
  menu.addAction(tr("Cu&t"), this, [this] {
    if (BeginChange(QString())) cut();
  })->setEnabled(selection);
  menu.addAction(tr("&Copy"), this, &QPlainTextEdit::copy)->setEnabled(selection);
  menu.addAction(tr("&Paste"), this, [this] {
    if (BeginChange(QApplication::clipboard()->text())) paste();
  })->setEnabled(canPaste());
  menu.addSeparator();
  menu.addAction(tr("Select &All"), this, &QPlainTextEdit::selectAll);
  menu.exec(event->globalPos());
}

void TTzMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  try {
    link_.UpdateRecord();
  } catch (const std::exception& e) {
    setFocus(Qt::OtherFocusReason);
    ShowApplicationError(e);
  }
}

}  // namespace mw::controls
