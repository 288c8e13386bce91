#include "index/mdx_key.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace mw::index {
namespace {

constexpr int kExponentBase = 0x34;
constexpr size_t kMaxDigits = 20;
constexpr int kMaxDecimals = 30;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitCount(const uint8_t* key) { return (key[1] >> 2) & 0x1F; }
bool Negative(const uint8_t* key) { return (key[1] & 0x80) != 0; }
int Exponent(const uint8_t* key) { return DigitCount(key) == 0 ? 0 : key[0]; }

int Sign(int v) { return (v > 0) - (v < 0); }

int CompareCharDesc(const uint8_t* a, const uint8_t* b, size_t len) { return CompareCharKeys(b, a, len); }
int CompareNumberDesc(const uint8_t* a, const uint8_t* b, size_t len) { return CompareNumberKeys(b, a, len); }
int CompareDateDesc(const uint8_t* a, const uint8_t* b, size_t len) { return CompareDateKeys(b, a, len); }

// The text into buf (at least kNumberTextRoom bytes); returns its length.
constexpr size_t kNumberTextRoom = 400;
size_t FormatNumberKey(double value, int decimals, char* buf) {
  // to_chars, unlike printf, never follows the process locale's decimal point.
  auto res = std::to_chars(buf, buf + kNumberTextRoom, value, std::chars_format::fixed,
                           std::clamp(decimals, 0, kMaxDecimals));
  if (res.ec != std::errc()) {
    buf[0] = '0';
    return 1;
  }
  return static_cast<size_t>(res.ptr - buf);
}

}  // namespace

std::string NumberKeyText(double value, int decimals) {
  char buf[kNumberTextRoom];
  return std::string(buf, FormatNumberKey(value, decimals, buf));
}

void EncodeNumberKey(double value, int decimals, uint8_t* out) {
  char buf[kNumberTextRoom];
  EncodeNumberText(std::string_view(buf, FormatNumberKey(value, decimals, buf)), decimals, out);
}

void EncodeNumberText(std::string_view text, int decimals, uint8_t* out) {
  std::memset(out, 0, kNumberKeyLength);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

  int integer_digits = 0;  // without leading zeros
  int leading_zeros = 0;   // zeros between the point and the first digit
  bool had_point = false;
  bool started = false;
  size_t written = 0;
  size_t trailing_zeros = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !had_point) {
      had_point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    const int d = c - '0';
    if (!started && d == 0) {
      if (had_point) ++leading_zeros;
      continue;
    }
    started = true;
    if (!had_point) ++integer_digits;
    if (written < kMaxDigits) {
      out[2 + written / 2] |= static_cast<uint8_t>(written % 2 == 0 ? d << 4 : d);
      ++written;
      trailing_zeros = d == 0 ? trailing_zeros + 1 : 0;
    }
  }
  if (!started) {
    out[0] = kExponentBase;
    out[1] = 0x01;
    return;
  }
  int exponent = integer_digits > 0 ? kExponentBase + integer_digits : kExponentBase - leading_zeros;
  out[0] = static_cast<uint8_t>(std::clamp(exponent, 1, 255));
  size_t count = written;
  if (!(had_point && trailing_zeros < static_cast<size_t>(std::max(decimals, 0)))) {
    count = written - trailing_zeros;
    if (count >= 1 && count <= 9) count = 10;
  }
  count = std::min(count, kMaxDigits);
  out[1] = static_cast<uint8_t>((negative ? 0x80 : 0) | (count << 2) | 0x01);
}

void EncodeDateKey(double julian, uint8_t* out) {
  const uint64_t bits = std::bit_cast<uint64_t>(julian);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double DecodeDateKey(const uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | key[i];
  return std::bit_cast<double>(bits);
}

int CompareCharKeys(const uint8_t* a, const uint8_t* b, size_t len) { return Sign(std::memcmp(a, b, len)); }

int CompareNumberKeys(const uint8_t* a, const uint8_t* b, size_t) {
  const bool na = Negative(a), nb = Negative(b);
  if (na != nb) return na ? -1 : 1;
  const int ea = Exponent(a), eb = Exponent(b);
  int result = 0;
  if (ea != eb) {
    result = ea < eb ? -1 : 1;
  } else {
    const int m = std::max(DigitCount(a), DigitCount(b));
    const size_t bytes = std::min<size_t>((static_cast<size_t>(m) + 1) / 2, kMaxDigits / 2);
    result = Sign(std::memcmp(a + 2, b + 2, bytes));
  }
  return na ? -result : result;
}

int CompareDateKeys(const uint8_t* a, const uint8_t* b, size_t) {
  const double x = DecodeDateKey(a), y = DecodeDateKey(b);
  return (x > y) - (x < y);
}

KeyCompare CompareFor(char key_type, bool descending) {
  switch (key_type) {
    case 'C': return descending ? &CompareCharDesc : &CompareCharKeys;
    case 'N':
    case 'F': return descending ? &CompareNumberDesc : &CompareNumberKeys;
    case 'D': return descending ? &CompareDateDesc : &CompareDateKeys;
    default: return nullptr;
  }
}

}  // namespace mw::index
