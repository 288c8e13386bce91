#include "controls/escape_undo.h"

#include <algorithm>

#include "controls/interaction.h"

namespace mw::controls {

namespace {

// Blanks are not counted: a picture's empty places are blanks.
QString WithoutBlanks(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (!c.isSpace()) out += c;
  }
  return out;
}

}  // namespace

int LostCharacters(const QString& shown_text, const QString& stored_text) {
  const QString shown = WithoutBlanks(shown_text);
  const QString stored = WithoutBlanks(stored_text);
  const qsizetype shorter = std::min(shown.size(), stored.size());
  qsizetype head = 0;
  while (head < shorter && shown[head] == stored[head]) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head && shown[shown.size() - 1 - tail] == stored[stored.size() - 1 - tail]) ++tail;
  return static_cast<int>(shown.size() - head - tail);
}

bool TEscapeUndo::MayDiscard(const QString& shown, const QString& stored) {
  if (LostCharacters(shown, stored) <= kFewCharacters) return true;
  return UI().Confirm("Undo your changes to this box? Ctrl+Z brings them back.", {.default_no = true});
}

void TEscapeUndo::Remember(const QString& discarded, const QString& left) {
  if (discarded == left) return;
  discarded_ = discarded;
  left_ = left;
}

std::optional<QString> TEscapeUndo::TakeBack(const QString& shown) {
  std::optional<QString> back;
  if (discarded_ && shown == left_) back = discarded_;
  discarded_.reset();
  return back;
}

}  // namespace mw::controls
