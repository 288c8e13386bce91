// Text routines of the expression functions, on plain buffers.
#pragma once

#include <cstddef>

namespace mw::index {

// Longest text any character function produces.
inline constexpr size_t kMaxString = 255;

// SOUNDEX: four characters into out.
void Soundex(const char* text, size_t length, char out[4]);
// STR: value right-aligned in width (0-255) with decimals places, rounded
// half away from zero; width asterisks when it does not fit.  Returns width.
size_t FormatStr(double value, int width, int decimals, char out[kMaxString]);
// VAL: leading blanks, sign, digits, point, exponent; stops at the first
// character that does not fit.
double ParseVal(const char* text, size_t length);

}  // namespace mw::index
