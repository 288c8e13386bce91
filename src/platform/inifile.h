// Windows-style initialisation files ("profile strings"): [Section] headers
// and key=value lines.  Section and key names match without regard to case;
// a write keeps every other line of the file as it was.
#pragma once

#include <string>

namespace mw::platform {

// Returned by a write whose section, key or value would break the file's
// line structure (empty names, line breaks, ']' in a section, '=' in a key).
inline constexpr int kInvalidParameter = 87;

// The value, or empty text when the file, section or key is missing.
std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key);
// Sets the key (adding the section and key when missing, creating the file
// when needed), written as key=value.  Returns 0 or the operating-system code of the failure.
int WriteProfileString(const std::string& file, const std::string& section,
                       const std::string& key, const std::string& value);

}  // namespace mw::platform
