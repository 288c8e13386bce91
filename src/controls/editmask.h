// Input masks and pictures of the masked edit, as plain text logic.
//
// Two syntaxes name the positions of a fixed-length edit text:
//   edit-mask style  "000-00-0000;1;_"   0 digit required, 9 digit optional,
//                                         # digit, blank, + or - optional
//   dBaseStyle       "@D99/99/9999;1; "  an optional picture function (@D:
//                                         a date), 9 digit or blank, # digit,
//                                         blank, sign or decimal point
// In both, "/" is the date separator, any other character is fixed text,
// ";1" keeps the fixed text in the text handed on, and the last part is the
// blank character that marks an empty position.
//
// The edit text always has one character per position.  Editing works in
// insert mode within a section (a run of positions between fixed texts):
// typing shifts the rest of the section right while its last position is
// blank and overwrites when the section is full; deleting pulls it left.
#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace mw::controls {

enum class TEditMaskStyle { EditMask, dBaseStyle };

class TEditMask {
 public:
  TEditMask() = default;
  TEditMask(TEditMaskStyle style, const QString& mask, QChar date_separator, QChar decimal_point);

  bool IsEmpty() const { return positions_.empty(); }
  int Length() const { return static_cast<int>(positions_.size()); }
  bool IsDatePicture() const { return date_; }
  bool SaveLiterals() const { return save_literals_; }
  QChar Blank() const { return blank_; }
  bool IsLiteral(int pos) const { return positions_[static_cast<size_t>(pos)].kind == kLiteral; }

  // The edit text with every position empty.
  QString Template() const;
  // Fits text (with or without the fixed text) into the positions.
  QString Format(const QString& text) const;
  // The text handed on: fixed text kept when SaveLiterals, blanks as spaces.
  QString HandedOn(const QString& edit_text) const;
  bool IsBlank(const QString& edit_text) const;
  // Every required position filled; a date picture holds a valid date or
  // is entirely blank.
  bool Validate(const QString& edit_text) const;

  // Editing; each returns false and leaves the text alone when refused.
  // selection_end > cursor replaces that range.
  bool Type(QString* text, int* cursor, int selection_end, QChar c) const;
  bool Backspace(QString* text, int* cursor, int selection_end) const;
  bool Delete(QString* text, int* cursor, int selection_end) const;
  void DeleteRange(QString* text, int from, int to) const;

 private:
  enum Kind : char { kLiteral, kDigitRequired, kDigitOptional, kDigitSign, kPictureDigit, kPictureNumber };
  struct Position {
    Kind kind;
    QChar literal;
  };

  bool Accepts(int pos, QChar c) const;
  int SectionStart(int pos) const;
  int SectionEnd(int pos) const;
  bool IsEmptyAt(const QString& text, int pos) const;
  bool DecimalPointsOk(const QString& text) const;
  int SkipLiterals(int pos) const;
  QString WithLiterals(const QString& edit_text) const;

  std::vector<Position> positions_;
  QChar blank_ = QLatin1Char('_');
  QChar decimal_point_ = QLatin1Char('.');
  bool save_literals_ = true;
  bool date_ = false;
};

}  // namespace mw::controls
