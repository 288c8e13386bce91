#include "controls/tzmaskedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "controls/interaction.h"
#include "controls/textbridge.h"
#include "dbf/datetext.h"

namespace mw::controls {
namespace {

QChar DateSeparator() { return QLatin1Char(dbf::DateSeparator()); }
QChar DecimalPoint() { return QLatin1Char(dbf::CurrentDateSettings().decimal_point); }

// By code point, so that a character beyond the first plane (an emoji) is
// typed, and refused by name, rather than dropped unseen.
bool IsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (char32_t c : text.toUcs4()) {
    if (!QChar::isPrint(c)) return false;
  }
  return true;
}

void Refuse(const QString& reason) {
  QApplication::beep();
  UI().Message(reason);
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

QString TTzCustomMaskEdit::Unstorable(const QString& typed) const { return UnstorableReason(typed); }

void TTzCustomMaskEdit::TypeText(const QString& typed, bool whole) {
  const QString unstorable = Unstorable(typed);
  if (!unstorable.isEmpty()) {
    Refuse(unstorable);  // refused by name, never changed into another character
    return;
  }
  if (!BeginChange()) return;
  if (!IsMasked()) {
    QString next = text();
    next.replace(hasSelectedText() ? selectionStart() : cursorPosition(),
                 hasSelectedText() ? selectedText().size() : 0, typed);
    const QString refusal = Refusal(next);
    if (refusal.isEmpty()) {
      insert(typed);  // the validator refuses what does not fit
    } else if (whole) {
      Refuse(refusal);
    } else {
      QApplication::beep();
    }
    return;
  }
  QString t = text();
  int cursor = hasSelectedText() ? selectionStart() : cursorPosition();
  int selection_end = hasSelectedText() ? selectionEnd() : cursor;
  bool any = false;
  QString refusal;
  for (QChar c : typed) {
    QString next = t;
    int at = cursor;
    if (!mask_.Type(&next, &at, selection_end, c)) break;
    refusal = Refusal(mask_.HandedOn(next));
    if (!refusal.isEmpty()) break;
    t = next;
    cursor = selection_end = at;
    any = true;
  }
  if (whole && !refusal.isEmpty()) {
    Refuse(refusal);
    return;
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
  if (clip.isEmpty()) {
    BeginChange();  // a paste starts editing, as any changing key does
    return;
  }
  TypeText(clip, true);  // refused whole, before anything changes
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
