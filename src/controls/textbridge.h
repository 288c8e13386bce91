// The text bridge between Qt and the engine: the engine keeps text in
// Windows-1252, Qt in QString.  A character that Windows-1252 cannot hold is
// refused where the user types it, never silently changed on the way in.
#pragma once

#include <QString>
#include <QValidator>
#include <string>

namespace mw::controls {

QString ToQString(const std::string& ansi);
// Windows-1252 bytes of text; *exact (when given) is cleared when a
// character had no counterpart and became '?'.
std::string ToAnsi(const QString& text, bool* exact = nullptr);
// True when every character of text has a Windows-1252 counterpart.
bool IsAnsiText(const QString& text);

// Refuses text with a character outside Windows-1252 and, when MaxLength is
// above 0, text longer than that.
class TAnsiValidator : public QValidator {
  Q_OBJECT

 public:
  explicit TAnsiValidator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& pos) const override;
  int MaxLength = 0;
};

// Engine memo text ends lines with CR LF; Qt's text edits use LF alone.
QString MemoToQString(const std::string& ansi);
std::string MemoToAnsi(const QString& text, bool* exact = nullptr);

}  // namespace mw::controls
