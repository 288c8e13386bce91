#include "controls/editmask.h"

#include <QStringList>
#include <algorithm>

#include "controls/textbridge.h"
#include "dbf/datetext.h"

namespace mw::controls {

TEditMask::TEditMask(TEditMaskStyle style, const QString& mask, QChar date_separator, QChar decimal_point)
    : decimal_point_(decimal_point) {
  if (mask.isEmpty()) return;
  // The two trailing parts are the save flag and the blank character.
  QStringList parts = mask.split(QLatin1Char(';'));
  QString body = parts.value(0);
  if (parts.size() > 1) save_literals_ = parts.value(1).trimmed() != QLatin1String("0");
  blank_ = style == TEditMaskStyle::dBaseStyle ? QLatin1Char(' ') : QLatin1Char('_');
  if (parts.size() > 2 && !parts.value(2).isEmpty()) blank_ = parts.value(2).at(0);

  int i = 0;
  if (style == TEditMaskStyle::dBaseStyle && body.startsWith(QLatin1Char('@'))) {
    // Picture functions: letters after '@', ended by a blank or the template.
    for (i = 1; i < body.size() && body[i].isLetter(); ++i) {
      if (body[i].toUpper() == QLatin1Char('D')) date_ = true;
    }
    if (i < body.size() && body[i] == QLatin1Char(' ')) ++i;
  }
  for (; i < body.size(); ++i) {
    QChar c = body[i];
    Kind kind = kLiteral;
    if (style == TEditMaskStyle::EditMask) {
      if (c == QLatin1Char('0')) kind = kDigitRequired;
      if (c == QLatin1Char('9')) kind = kDigitOptional;
      if (c == QLatin1Char('#')) kind = kDigitSign;
      if (c == QLatin1Char('\\') && i + 1 < body.size()) c = body[++i];  // escaped fixed text
    } else {
      if (c == QLatin1Char('9')) kind = kPictureDigit;
      if (c == QLatin1Char('#')) kind = kPictureNumber;
    }
    if (kind == kLiteral && c == QLatin1Char('/')) c = date_separator;
    positions_.push_back({kind, c});
  }
}

QString TEditMask::Template() const {
  QString out;
  for (const Position& p : positions_) out += p.kind == kLiteral ? p.literal : blank_;
  return out;
}

QString TEditMask::Format(const QString& text) const {
  QString out;
  int j = 0;
  for (const Position& p : positions_) {
    if (p.kind == kLiteral) {
      if (j < text.size() && text[j] == p.literal) ++j;
      out += p.literal;
    } else if (j < text.size()) {
      QChar c = text[j++];
      out += c == QLatin1Char(' ') ? blank_ : c;
    } else {
      out += blank_;
    }
  }
  return out;
}

QString TEditMask::HandedOn(const QString& edit_text) const {
  QString out;
  for (int i = 0; i < Length() && i < edit_text.size(); ++i) {
    if (IsLiteral(i)) {
      if (save_literals_) out += positions_[static_cast<size_t>(i)].literal;
    } else {
      out += edit_text[i] == blank_ ? QLatin1Char(' ') : edit_text[i];
    }
  }
  return out;
}

QString TEditMask::WithLiterals(const QString& edit_text) const {
  QString out;
  for (int i = 0; i < Length(); ++i) {
    QChar c = i < edit_text.size() ? edit_text[i] : blank_;
    out += IsLiteral(i) ? positions_[static_cast<size_t>(i)].literal : (c == blank_ ? QLatin1Char(' ') : c);
  }
  return out;
}

bool TEditMask::IsEmptyAt(const QString& text, int pos) const {
  return pos >= text.size() || text[pos] == blank_ || text[pos] == QLatin1Char(' ');
}

bool TEditMask::IsBlank(const QString& edit_text) const {
  for (int i = 0; i < Length(); ++i) {
    if (!IsLiteral(i) && !IsEmptyAt(edit_text, i)) return false;
  }
  return true;
}

bool TEditMask::Validate(const QString& edit_text) const {
  for (int i = 0; i < Length(); ++i) {
    if (positions_[static_cast<size_t>(i)].kind == kDigitRequired && IsEmptyAt(edit_text, i)) return false;
  }
  if (!date_ || IsBlank(edit_text)) return true;
  return dbf::ValidateDate(ToAnsi(WithLiterals(edit_text)), nullptr);
}

bool TEditMask::Accepts(int pos, QChar c) const {
  const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
  const bool blank = c == QLatin1Char(' ') || c == blank_;
  const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
  switch (positions_[static_cast<size_t>(pos)].kind) {
    case kDigitRequired: return digit;
    case kDigitOptional: return digit || blank;
    case kDigitSign: return digit || blank || sign;
    case kPictureDigit: return digit || blank;
    case kPictureNumber: return digit || blank || sign || c == decimal_point_;
    case kLiteral: return false;
  }
  return false;
}

bool TEditMask::DecimalPointsOk(const QString& text) const {
  int points = 0;
  for (int i = 0; i < Length() && i < text.size(); ++i) {
    if (positions_[static_cast<size_t>(i)].kind == kPictureNumber && text[i] == decimal_point_) ++points;
  }
  return points <= 1;
}

int TEditMask::SectionStart(int pos) const {
  while (pos > 0 && !IsLiteral(pos - 1)) --pos;
  return pos;
}

int TEditMask::SectionEnd(int pos) const {
  while (pos < Length() && !IsLiteral(pos)) ++pos;
  return pos;
}

int TEditMask::SkipLiterals(int pos) const {
  while (pos < Length() && IsLiteral(pos)) ++pos;
  return pos;
}

void TEditMask::DeleteRange(QString* text, int from, int to) const {
  from = std::max(from, 0);
  to = std::min(to, Length());
  while (from < to) {
    if (IsLiteral(from)) {
      ++from;
      continue;
    }
    const int end = SectionEnd(from);
    const int stop = std::min(end, to);
    const int removed = stop - from;
    // Pull the rest of the section left over the removed positions.
    for (int i = from; i < end; ++i) {
      const int src = i + removed;
      (*text)[i] = src < end ? text->at(src) : blank_;
    }
    from = stop;
  }
}

bool TEditMask::Type(QString* text, int* cursor, int selection_end, QChar c) const {
  QString t = *text;
  if (t.size() != Length()) t = Format(t);
  int q = std::clamp(*cursor, 0, Length());
  if (selection_end > q) DeleteRange(&t, q, selection_end);
  // Typing the fixed text that comes next jumps past it.
  if (SkipLiterals(q) >= Length() || !Accepts(SkipLiterals(q), c)) {
    int p = q;
    while (p < Length() && !IsLiteral(p)) ++p;
    if (p >= Length() || positions_[static_cast<size_t>(p)].literal != c) return false;
    *text = t;
    *cursor = SkipLiterals(p);
    return true;
  }
  q = SkipLiterals(q);
  if (q >= Length() || !Accepts(q, c)) return false;
  // Continue the text of the section rather than leave a gap in it.
  const int start = SectionStart(q), end = SectionEnd(q);
  int filled = start;
  for (int i = start; i < end; ++i) {
    if (!IsEmptyAt(t, i)) filled = i + 1;
  }
  q = std::min(q, filled);
  const QChar put = c == QLatin1Char(' ') ? blank_ : c;
  QString shifted = t;
  bool room = IsEmptyAt(t, end - 1);
  if (room) {
    for (int i = end - 1; i > q; --i) {
      shifted[i] = t[i - 1];
      if (!IsEmptyAt(shifted, i) && !Accepts(i, shifted[i])) room = false;
    }
  }
  if (room) t = shifted;
  t[q] = put;
  if (!DecimalPointsOk(t)) return false;
  *text = t;
  *cursor = SkipLiterals(q + 1);
  return true;
}

// Backspace and Delete with a selection remove it; without one they
// remove the position before or after the cursor.
bool TEditMask::Backspace(QString* text, int* cursor, int selection_end) const {
  const int q = std::clamp(*cursor, 0, Length());
  int p = q - 1;
  while (p >= 0 && IsLiteral(p)) --p;
  const int from = selection_end > q ? q : p;
  if (from < 0) return false;
  DeleteRange(text, from, std::max(selection_end, from + 1));
  *cursor = from;
  return true;
}

bool TEditMask::Delete(QString* text, int* cursor, int selection_end) const {
  const int q = std::clamp(*cursor, 0, Length());
  const int from = selection_end > q ? q : SkipLiterals(q);
  if (from >= Length()) return false;
  DeleteRange(text, from, std::max(selection_end, from + 1));
  *cursor = q;
  return true;
}

}  // namespace mw::controls
