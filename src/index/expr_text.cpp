#include "index/expr_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace mw::index {
namespace {

// A-Z; vowels, H, W and Y are '0'.
constexpr char kSoundexDigits[] = "01230120022455012623010202";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Rounds the decimal digits in buf[0..len) at decimals places after the
// point, half away from zero; returns the new length.
size_t RoundDigits(char* buf, size_t len, int decimals) {
  const char* point = static_cast<const char*>(std::memchr(buf, '.', len));
  if (point == nullptr) return len;
  const size_t p = static_cast<size_t>(point - buf);
  const size_t keep = decimals > 0 ? p + 1 + static_cast<size_t>(decimals) : p;
  if (keep >= len) return len;
  const bool up = (decimals > 0 ? buf[keep] : buf[p + 1]) >= '5';
  len = keep;
  if (!up) return len;
  size_t i = len;
  while (i > 0) {
    --i;
    if (buf[i] == '.') continue;
    if (buf[i] != '9') {
      ++buf[i];
      return len;
    }
    buf[i] = '0';
  }
  std::memmove(buf + 1, buf, len);  // all nines: one more digit in front
  buf[0] = '1';
  return len + 1;
}

}  // namespace

void Soundex(const char* text, size_t length, char out[4]) {
  std::memcpy(out, "0000", 4);
  if (length > 100) length = 100;
  if (length == 0) return;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  auto digit = [](char c) { return c >= 'A' && c <= 'Z' ? kSoundexDigits[c - 'A'] : '\0'; };
  const char first = upper(text[0]);
  out[0] = first;
  char previous = digit(first) != '\0' ? digit(first) : '0';
  size_t next = 1;
  for (size_t i = 1; i < length && next < 4; ++i) {
    const char d = digit(upper(text[i]));
    if (d == '\0' || d == previous) continue;
    previous = d;
    if (d != '0') out[next++] = d;
  }
}

size_t FormatStr(double value, int width, int decimals, char out[kMaxString]) {
  if (width <= 0) return 0;
  if (width > static_cast<int>(kMaxString)) width = static_cast<int>(kMaxString);
  if (decimals < 0) decimals = 0;
  if (decimals > width) decimals = width;
  const size_t w = static_cast<size_t>(width);
  std::memset(out, '*', w);
  if (!std::isfinite(value)) return w;
  // The shortest exact digits, then decimal rounding: 2.5 gives 3.
  char buf[400];
  const bool negative = std::signbit(value);
  auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::fixed);
  if (res.ec != std::errc()) return w;
  size_t len = RoundDigits(buf, static_cast<size_t>(res.ptr - buf), decimals);
  const char* point = static_cast<const char*>(std::memchr(buf, '.', len));
  size_t have = point == nullptr ? 0 : len - static_cast<size_t>(point - buf) - 1;
  if (decimals > 0 && point == nullptr) buf[len++] = '.';
  for (; have < static_cast<size_t>(decimals) && len < sizeof buf; ++have) buf[len++] = '0';
  const bool zero = std::strspn(buf, "0.") == len;
  const size_t total = len + (negative && !zero ? 1 : 0);
  if (total > w) return w;
  std::memset(out, ' ', w - total);
  char* p = out + (w - total);
  if (total > len) *p++ = '-';
  std::memcpy(p, buf, len);
  return w;
}

double ParseVal(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The longest prefix that reads as a number.
  const size_t start = i;
  while (i < length && IsDigit(text[i])) ++i;
  if (i < length && text[i] == '.') {
    ++i;
    while (i < length && IsDigit(text[i])) ++i;
  }
  const size_t mantissa_end = i;
  if (i < length && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  if (mantissa_end == start || (mantissa_end == start + 1 && text[start] == '.')) return 0;
  // from_chars takes no '+' in the exponent; copy without it.
  char buf[kMaxString + 2] = {};
  size_t n = 0;
  for (size_t k = start; k < i && n < sizeof buf; ++k) {
    if (text[k] != '+') buf[n++] = text[k];
  }
  double v = 0;
  auto res = std::from_chars(buf, buf + n, v);
  if (res.ec == std::errc::result_out_of_range) {
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', n));
    if (e == nullptr) e = static_cast<const char*>(std::memchr(buf, 'E', n));
    v = e != nullptr && e + 1 < buf + n && e[1] == '-' ? 0.0 : HUGE_VAL;
  }
  return negative ? -v : v;
}

}  // namespace mw::index
