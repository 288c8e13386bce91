// Index keys: the encodings of C, N and D keys and their order.
//
// N keys are 12 bytes of decimal form:
//   0     exponent: 0x34 + integer digits, or 0x34 - zeros after the point
//         for numbers below 1; 0x34 for zero
//   1     bit 7 negative, bits 2-6 digit count, bit 0 always set
//   2-11  up to 20 digits, two per byte, high half first
// D keys are the Julian day as a little-endian IEEE double (blank 1e100).
// C keys are the text bytes as stored (OEM for OEM tables).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mw::index {

inline constexpr size_t kNumberKeyLength = 12;
inline constexpr size_t kDateKeyLength = 8;

// The number as the key maker formats it: no width, `decimals` decimals, '.'.
std::string NumberKeyText(double value, int decimals);
// Encodes formatted number text; `decimals` is the expression's result
// decimals, which decides the digit count of trailing zeros.
void EncodeNumberText(std::string_view text, int decimals, uint8_t* out);
void EncodeNumberKey(double value, int decimals, uint8_t* out);
void EncodeDateKey(double julian, uint8_t* out);
double DecodeDateKey(const uint8_t* key);

// Three-way compare of two keys of length len: <0, 0, >0.
using KeyCompare = int (*)(const uint8_t* a, const uint8_t* b, size_t len);
int CompareCharKeys(const uint8_t* a, const uint8_t* b, size_t len);
int CompareNumberKeys(const uint8_t* a, const uint8_t* b, size_t len);
int CompareDateKeys(const uint8_t* a, const uint8_t* b, size_t len);
// The compare function of a tag by key type letter (C, N, D); descending
// tags use the same order with the keys exchanged.  nullptr for other types.
KeyCompare CompareFor(char key_type, bool descending);

}  // namespace mw::index
