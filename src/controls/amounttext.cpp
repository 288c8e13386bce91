#include "controls/amounttext.h"

#include <cmath>

#include "dataset/tzfield.h"
#include "dbf/datetext.h"
#include "dbf/recordcodec.h"

namespace mw::controls {
namespace {

QChar DecimalPoint() { return QLatin1Char(dbf::CurrentDateSettings().decimal_point); }
QChar ThousandsSeparator() { return QLatin1Char(dbf::CurrentDateSettings().thousands_separator); }

// Fixed decimals, '.' as the point, never "-0.00".
QString Fixed(double value, int decimals) {
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
  return QString::number(value, 'f', decimals);
}

}  // namespace

bool IsAmountField(const dataset::TTzField& field) {
  return (field.DataType() == 'N' || field.DataType() == 'F') && field.Decimals() > 0;
}

QString AmountDisplayText(double value, int decimals) {
  const QString fixed = Fixed(value, decimals);
  const int sign = fixed.startsWith(QLatin1Char('-')) ? 1 : 0;
  const qsizetype point = fixed.indexOf(QLatin1Char('.'));
  QString whole = fixed.mid(sign, (point < 0 ? fixed.size() : point) - sign);
  for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, ThousandsSeparator());
  QString out = (sign != 0 ? QStringLiteral("-") : QString()) + whole;
  if (point >= 0) out += DecimalPoint() + fixed.mid(point + 1);
  return out;
}

QString AmountEditText(double value, int decimals) {
  QString text = Fixed(value, decimals);
  return text.replace(QLatin1Char('.'), DecimalPoint());
}

QString PlainAmountText(const QString& shown) {
  QString plain = shown;
  return plain.remove(ThousandsSeparator());
}

QString NumberEntryRefusal(const dataset::TTzField& field, const QString& text) {
  if (field.DataType() != 'N' && field.DataType() != 'F') return {};
  const QString t = text.trimmed();
  qsizetype i = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0;
  int decimals = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] == DecimalPoint() && !point) {
      point = true;
    } else if (!t[i].isDigit()) {
      return {};  // no number: the conversion on leaving the box says so
    } else if (point) {
      ++decimals;
    }
  }
  std::string plain = t.toStdString();
  for (char& c : plain) {
    if (c == DecimalPoint().toLatin1()) c = '.';
  }
  const double value = dbf::ParseNumber(plain.data(), plain.size());
  // More decimals than the field keeps would be rounded away unseen.
  if (decimals > field.Decimals()) {
    return QString::fromStdString(field.FieldName()) + QStringLiteral(" keeps %1 decimals: ").arg(field.Decimals()) +
           t + QStringLiteral(" cannot be stored as typed");
  }
  if (dbf::NumberFits(value, field.Size(), field.Decimals())) return {};
  return QString::fromStdString(dbf::NumberTooWideText(field.Def(), plain));
}

}  // namespace mw::controls
