#include "controls/textbridge.h"

#include "platform/codepage.h"

namespace mw::controls {

QString ToQString(const std::string& ansi) { return QString::fromStdString(platform::AnsiToUtf8(ansi)); }

std::string ToAnsi(const QString& text, bool* exact) {
  bool ok = true;
  std::string out = platform::Utf8ToAnsi(text.toStdString(), &ok);
  if (exact != nullptr) *exact = ok;
  return out;
}

bool IsAnsiText(const QString& text) {
  bool exact = true;
  ToAnsi(text, &exact);
  return exact;
}

QValidator::State TAnsiValidator::validate(QString& input, int&) const {
  if (!IsAnsiText(input)) return Invalid;
  if (MaxLength > 0 && input.size() > MaxLength) return Invalid;
  return Acceptable;
}

QString MemoToQString(const std::string& ansi) {
  QString text = ToQString(ansi);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

std::string MemoToAnsi(const QString& text, bool* exact) {
  QString crlf = text;
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return ToAnsi(crlf, exact);
}

}  // namespace mw::controls
