// Text conversions of the engine: the OEM code page (437) on disk, the ANSI
// code page (Windows-1252) in memory, UTF-8 at the command line and in Qt.
// One byte per character in both code pages; characters without a
// counterpart become their closest letter, else '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mw::platform {

// In place, n bytes.  Bytes 0x00-0x7F pass unchanged both ways.
void OemToAnsi(char* buf, size_t n);
void AnsiToOem(char* buf, size_t n);
std::string OemToAnsi(std::string_view s);
std::string AnsiToOem(std::string_view s);

// Windows-1252 case mapping (letters with accents included).
char AnsiUpper(char c);
char AnsiLower(char c);
std::string AnsiUpper(std::string_view s);
std::string AnsiLower(std::string_view s);

// UTF-8 <-> Windows-1252.  A character Windows-1252 cannot hold becomes '?'
// and clears *exact when given (callers that must not lose text check it).
std::string Utf8ToAnsi(std::string_view utf8, bool* exact = nullptr);
std::string AnsiToUtf8(std::string_view ansi);

// Code page 866 (Cyrillic OEM) -> UTF-8, for showing the Russian name tables.
std::string Cp866ToUtf8(std::string_view s);

}  // namespace mw::platform
