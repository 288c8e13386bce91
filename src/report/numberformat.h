#pragma once

#include <QChar>
#include <QString>

namespace mw::report {

// Amounts as the statement prints them: "#,##0.00" with the separators of
// the regional settings (United States ones unless told otherwise).
struct NumberFormat {
  QChar decimal = '.';
  QChar thousands = ',';

  QString Money(double value) const;
};

}  // namespace mw::report
