// The text bridge between Qt and the engine: the engine keeps text in
// Windows-1252, Qt in QString.  A character that Windows-1252 cannot hold is
// refused where the user types it, never silently changed on the way in.
#pragma once

#include <QString>
#include <QValidator>
#include <functional>
#include <string>

namespace mw::dataset {
class TTzDbf;
class TTzField;
}  // namespace mw::dataset

namespace mw::controls {

QString ToQString(const std::string& ansi);
// Windows-1252 bytes of text; *exact (when given) is cleared when a
// character had no counterpart and became '?'.
std::string ToAnsi(const QString& text, bool* exact = nullptr);
// True when every character of text has a Windows-1252 counterpart.
bool IsAnsiText(const QString& text);
// Why typed text cannot be stored in the field of the table: names the first
// character that Windows-1252, or the code page the table keeps its text
// in, has no place for (typographic look-alikes have: they are kept plain).
// Empty when it can be stored.  field and table may be null: Windows-1252 only.
QString UnstorableReason(const QString& text, const dataset::TTzField* field = nullptr,
                         const dataset::TTzDbf* table = nullptr);
// Beeps and shows the reason when there is one; true when text is refused.
bool RefuseUnstorable(const QString& text, const dataset::TTzField* field = nullptr,
                      const dataset::TTzDbf* table = nullptr);

// Refuses text with a character outside Windows-1252 and, when MaxLength is
// above 0, text longer than that.
class TAnsiValidator : public QValidator {
  Q_OBJECT

 public:
  explicit TAnsiValidator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& pos) const override;
  int MaxLength = 0;
  // A further test of the whole text, when set (a number's width).
  std::function<bool(const QString&)> Accepts;
};

// Engine memo text ends lines with CR LF; Qt's text edits use LF alone.
QString MemoToQString(const std::string& ansi);
std::string MemoToAnsi(const QString& text, bool* exact = nullptr);

}  // namespace mw::controls
