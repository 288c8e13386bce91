#pragma once

#include <QString>
#include <stdexcept>

namespace mw::report {

// Raised by the report engine: a missing or malformed project file.
class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& Text() const { return text_; }

 private:
  QString text_;
};

}  // namespace mw::report
