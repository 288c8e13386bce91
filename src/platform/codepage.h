// Text conversions of the engine: the OEM code page (437) on disk, the ANSI
// code page (Windows-1252) in memory, UTF-8 at the command line and in Qt.
// One byte per character in both code pages; characters without a
// counterpart become their closest letter, else '?', so text to be stored
// is checked first (PlainTypography, FindNotInOem).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace mw::platform {

// In place, n bytes.  ASCII passes unchanged both ways, except that the
// OEM bytes 0x0F, 0x14 and 0x15 are the characters ¤, ¶ and § (as on a
// Windows workstation) and those characters are stored in them.
void OemToAnsi(char* buf, size_t n);
void AnsiToOem(char* buf, size_t n);
std::string OemToAnsi(std::string_view s);
std::string AnsiToOem(std::string_view s);
// The table OemToAnsi uses, for loops that translate byte by byte.
const std::array<unsigned char, 256>& OemToAnsiTable();

// ANSI text to be stored in code page 437: the typographic look-alikes that
// word processors put in (’ ‘ “ ” – — …) become their plain forms
// (' " - ...).  Everything else is left as it is.
std::string PlainTypography(std::string_view ansi);
// The position of the first character of ANSI text that code page 437
// cannot store so that it reads back the same, or npos.
size_t FindNotInOem(std::string_view ansi);
// One ANSI character for a message: "€ (U+20AC)", or "U+0014" for a
// control character.
std::string DescribeAnsiChar(char c);

// The code page a table's text is kept in, named by its language driver
// mark (header byte 29).  Tables we create say 437 (0x01); the marks other
// programs write for Windows ANSI (0x03, 0x57, 0x58, 0x59) say 1252, whose
// text needs no OEM translation.  Any other mark, 0 included, reads as 437.
enum class CodePage { k437, k1252 };
inline constexpr unsigned char kLanguageDriver437 = 0x01;
CodePage CodePageOfLanguageDriver(unsigned char mark);
const char* CodePageName(CodePage cp);  // "437", "1252"
// ANSI text as a table of that code page stores it (PlainTypography for
// 437, unchanged for 1252), and the position of its first character that
// the code page cannot store so that it reads back the same, or npos.
std::string StorableForm(std::string_view ansi, CodePage cp);
size_t FindNotStorable(std::string_view ansi, CodePage cp);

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
