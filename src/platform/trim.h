// Blanks around command words, field lines and typed values.
#pragma once

#include <string>
#include <string_view>

namespace mw::platform {

// s without the characters of `blanks` at either end.
inline std::string Trim(std::string_view s, std::string_view blanks = " \t") {
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(blanks);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace mw::platform
