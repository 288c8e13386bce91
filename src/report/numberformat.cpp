#include "report/numberformat.h"

#include <cmath>

namespace mw::report {

QString NumberFormat::Money(double value) const {
  if (!std::isfinite(value)) return QString();
  // Whole cents, half away from zero; past 2^53 cents a double has no cents left anyway.
  const double cents_d = std::round(std::fabs(value) * 100.0);
  if (cents_d >= 9.0e15) return QString::number(value, 'f', 2);
  const long long cents = static_cast<long long>(cents_d);
  const QString whole = QString::number(cents / 100);
  QString grouped;
  for (int i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += thousands;
    grouped += whole[i];
  }
  const QString frac = QString::number(cents % 100).rightJustified(2, '0');
  const bool negative = value < 0 && cents != 0;
  return (negative ? "-" : "") + grouped + decimal + frac;
}

}  // namespace mw::report
