#include "controls/tzmaskedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "controls/textbridge.h"
#include "dbf/datetext.h"

namespace mw::controls {
namespace {

QChar DateSeparator() { return QLatin1Char(dbf::DateSeparator()); }
QChar DecimalPoint() { return QLatin1Char(dbf::CurrentDateSettings().decimal_point); }

bool IsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (!c.isPrint()) return false;
  }
  return true;
}

}  // namespace

TTzCustomMaskEdit::TTzCustomMaskEdit(QWidget* parent) : QLineEdit(parent), validator_(new TAnsiValidator(this)) {
  setValidator(validator_);
  // Drops would change the text behind auto-edit and the mask.
  setAcceptDrops(false);
  connect(this, &QLineEdit::textEdited, this, &TTzCustomMaskEdit::OnTextEdited);
}

QString TTzCustomMaskEdit::Text() const { return IsMasked() ? mask_.HandedOn(text()) : text(); }

void TTzCustomMaskEdit::SetText(const QString& text) { setText(IsMasked() ? mask_.Format(text) : text); }

void TTzCustomMaskEdit::SetEditMask(TEditMaskStyle style, const QString& mask) {
  const QString current = Text();
  style_ = style;
  mask_text_ = mask;
  mask_ = TEditMask(style, mask, DateSeparator(), DecimalPoint());
  const bool had_focus = hasFocus();
  const int cursor = cursorPosition();
  SetText(current);
  if (had_focus) setCursorPosition(std::min(cursor, static_cast<int>(text().size())));
}

void TTzCustomMaskEdit::SetMaxLength(int length) {
  max_length_ = std::max(length, 0);
  validator_->MaxLength = max_length_;
}

void TTzCustomMaskEdit::OnTextEdited(const QString&) { Changed(); }

void TTzCustomMaskEdit::SetMaskedText(const QString& text, int cursor) {
  if (text != this->text()) {
    setText(text);
    setCursorPosition(cursor);
    Changed();
  } else {
    setCursorPosition(cursor);
  }
}

void TTzCustomMaskEdit::TypeText(const QString& typed) {
  if (!IsAnsiText(typed)) {
    QApplication::beep();  // refused, never changed into another character
    return;
  }
  if (!BeginChange()) return;
  if (!IsMasked()) {
    insert(typed);  // the validator refuses what does not fit
    return;
  }
  QString t = text();
  int cursor = hasSelectedText() ? selectionStart() : cursorPosition();
  int selection_end = hasSelectedText() ? selectionEnd() : cursor;
  bool any = false;
  for (QChar c : typed) {
    if (!mask_.Type(&t, &cursor, selection_end, c)) break;
    selection_end = cursor;
    any = true;
  }
  if (!any) {
    QApplication::beep();
    return;
  }
  SetMaskedText(t, cursor);
}

void TTzCustomMaskEdit::ApplyMasked(MaskedOp op) {
  QString t = text();
  int cursor = hasSelectedText() ? selectionStart() : cursorPosition();
  const int selection_end = hasSelectedText() ? selectionEnd() : cursor;
  bool ok = false;
  switch (op) {
    case MaskedOp::kBackspace: ok = mask_.Backspace(&t, &cursor, selection_end); break;
    case MaskedOp::kDelete: ok = mask_.Delete(&t, &cursor, selection_end); break;
    case MaskedOp::kCut:
      if (selection_end > cursor) {
        QApplication::clipboard()->setText(selectedText());
        mask_.DeleteRange(&t, cursor, selection_end);
        ok = true;
      }
      break;
  }
  if (ok) SetMaskedText(t, cursor);
}

void TTzCustomMaskEdit::CutToClipboard() {
  if (!BeginChange() || !hasSelectedText()) return;
  if (IsMasked()) {
    ApplyMasked(MaskedOp::kCut);
  } else {
    cut();
  }
}

void TTzCustomMaskEdit::PasteFromClipboard() {
  QString clip = QApplication::clipboard()->text();
  clip.remove(QLatin1Char('\r'));
  clip.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (!IsAnsiText(clip)) {
    QApplication::beep();  // refused whole, before anything changes
    return;
  }
  if (BeginChange() && !clip.isEmpty()) TypeText(clip);
}

void TTzCustomMaskEdit::ClearSelection() {
  if (!hasSelectedText() || !BeginChange()) return;
  if (IsMasked()) {
    ApplyMasked(MaskedOp::kDelete);
  } else {
    del();
  }
}

void TTzCustomMaskEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape && EscapePressed()) {
    event->accept();
    return;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && TabOnEnter) {
    focusNextChild();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {  // Ctrl+V, Shift+Insert
    PasteFromClipboard();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {  // Ctrl+X, Shift+Delete
    CutToClipboard();
    event->accept();
    return;
  }
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!command && IsPrintable(event->text())) {
    TypeText(event->text());
    event->accept();
    return;
  }
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    if (!BeginChange()) {
      event->accept();
      return;
    }
    if (IsMasked()) {
      ApplyMasked(key == Qt::Key_Backspace ? MaskedOp::kBackspace : MaskedOp::kDelete);
      event->accept();
      return;
    }
  }
  if (IsMasked() && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
                     event->matches(QKeySequence::DeleteEndOfWord) ||
                     event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfLine))) {
    event->accept();  // these would break the fixed length of the masked text
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TTzCustomMaskEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().isEmpty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  TypeText(event->commitString());
  event->accept();
}

void TTzCustomMaskEdit::contextMenuEvent(QContextMenuEvent* event) {
  // Our own commands, so that cut and paste go through auto-edit and the mask.
  QMenu menu(this);
  const bool selection = hasSelectedText();
  QAction* cut_action = menu.addAction(tr("Cu&t"), this, &TTzCustomMaskEdit::CutToClipboard);
  cut_action->setEnabled(selection);
  QAction* copy_action = menu.addAction(tr("&Copy"), this, &QLineEdit::copy);
  copy_action->setEnabled(selection);
  menu.addAction(tr("&Paste"), this, &TTzCustomMaskEdit::PasteFromClipboard)
      ->setEnabled(!QApplication::clipboard()->text().isEmpty());
  menu.addAction(tr("&Delete"), this, &TTzCustomMaskEdit::ClearSelection)->setEnabled(selection);
  menu.addSeparator();
  menu.addAction(tr("Select &All"), this, &QLineEdit::selectAll);
  menu.exec(event->globalPos());
}

// --- caption -----------------------------------------------------------------------

QLabel* FindCaption(const QWidget* control) {
  if (control == nullptr || control->parentWidget() == nullptr || control->objectName().isEmpty()) return nullptr;
  return control->parentWidget()->findChild<QLabel*>(control->objectName() + QStringLiteral("Caption"),
                                                     Qt::FindDirectChildrenOnly);
}

void PlaceCaption(QWidget* control, TCaptionPos pos) {
  QLabel* label = FindCaption(control);
  if (label == nullptr || pos == TCaptionPos::cpDetached) return;
  const QRect r = control->geometry();
  const QSize size = label->sizeHint();
  if (pos == TCaptionPos::cpAbove) {
    label->move(r.left(), r.top() - size.height() - 2);
  } else {
    label->move(r.left() - size.width() - 4, r.top() + (r.height() - size.height()) / 2);
  }
}

void TTzCustomMaskEditWCaption::SetCaptionPos(TCaptionPos pos) {
  caption_pos_ = pos;
  PlaceCaption(this, pos);
}

QLabel* TTzCustomMaskEditWCaption::Caption() const { return FindCaption(this); }

void TTzCustomMaskEditWCaption::moveEvent(QMoveEvent* event) {
  TTzCustomMaskEdit::moveEvent(event);
  PlaceCaption(this, caption_pos_);
}

void TTzCustomMaskEditWCaption::resizeEvent(QResizeEvent* event) {
  TTzCustomMaskEdit::resizeEvent(event);
  PlaceCaption(this, caption_pos_);
}

}  // namespace mw::controls
