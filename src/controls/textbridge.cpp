#include "controls/textbridge.h"

#include <QApplication>

#include "controls/interaction.h"
#include "dataset/tzdbf.h"
#include "dataset/tzfield.h"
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

QString UnstorableReason(const QString& text, const dataset::TTzField* field, const dataset::TTzDbf* table) {
  const QString who = field != nullptr ? "Field '" + QString::fromStdString(field->FieldName()) + "'" : "This box";
  for (char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    if (IsAnsiText(one)) continue;
    return who + " cannot store the character " + one + QStringLiteral(" (U+%1)").arg(c, 4, 16, QLatin1Char('0')).toUpper() +
           ": the program's character set (Windows-1252) has no place for it";
  }
  const bool text_field = field != nullptr && (field->DataType() == 'C' || field->DataType() == 'M');
  if (!text_field || table == nullptr || table->TableLanguage != dataset::TTableLanguage::tlOem) return {};
  try {
    dataset::StorableText(field->FieldName(), ToAnsi(text), table->TextCodePage());
  } catch (const std::exception& e) {
    return ToQString(e.what());
  }
  return {};
}

bool RefuseUnstorable(const QString& text, const dataset::TTzField* field, const dataset::TTzDbf* table) {
  const QString reason = UnstorableReason(text, field, table);
  if (reason.isEmpty()) return false;
  QApplication::beep();
  UI().Message(reason);
  return true;
}

QValidator::State TAnsiValidator::validate(QString& input, int&) const {
  if (!IsAnsiText(input)) return Invalid;
  if (MaxLength > 0 && input.size() > MaxLength) return Invalid;
  if (Accepts && !Accepts(input)) return Invalid;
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
