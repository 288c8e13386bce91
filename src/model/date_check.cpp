#include "model/date_check.h"

#include <string>
#include <vector>

#include "dbf/datetext.h"

namespace mw::model {

bool IsDateText(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  const char separator = dbf::DateSeparator();
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (parts.size() != 3) return false;
  std::string padded;
  for (std::string& part : parts) {
    if (part.empty() || part.size() > 4) return false;
    if (part.size() == 1) part.insert(part.begin(), '0');
    if (!padded.empty()) padded += separator;
    padded += part;
  }
  return dbf::DateToValue(padded) != 0;
}

}  // namespace mw::model
