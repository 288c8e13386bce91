#include "index/expr_date.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "dbf/datetext.h"
#include "platform/codepage.h"

namespace mw::index {
namespace {

constexpr double kBlank = 1e100;

bool IsLeap(int y) { return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0); }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

int DayOfYear(int y, int m, int d) {
  static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return kBefore[m - 1] + d + (m > 2 && IsLeap(y) ? 1 : 0);
}

int64_t DaysBefore(int y) {
  const int64_t p = y - 1;
  return p * 365 + p / 4 - p / 100 + p / 400;
}

int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

void Put2(char* out, int v) {
  out[0] = static_cast<char>('0' + v / 10 % 10);
  out[1] = static_cast<char>('0' + v % 10);
}

void Put4(char* out, int v) {
  Put2(out, v / 100);
  Put2(out + 2, v % 100);
}

// A text with a four-digit year in the order and separator of the current
// picture, which the date-text routines read whatever the century switch.
size_t PictureText(const Ymd& date, char out[10]) {
  const std::string picture = dbf::DatePicture();
  const char sep = dbf::DateSeparator();
  const char first = picture.empty() ? 'M' : picture[0];
  if (first == 'y') {
    Put4(out, date.year);
    out[4] = sep, Put2(out + 5, date.month), out[7] = sep, Put2(out + 8, date.day);
  } else {
    Put2(out, first == 'd' ? date.day : date.month);
    out[2] = sep;
    Put2(out + 3, first == 'd' ? date.month : date.day);
    out[5] = sep;
    Put4(out + 6, date.year);
  }
  return 10;
}

// Expressions work on ANSI text (the record as read), so the names come
// out of the OEM tables in ANSI too: German "M\xE4rz", not the OEM byte.
// The Russian tables have no ANSI form and keep their bytes.
size_t CopyName(const std::string& name, char out[15]) {
  const size_t n = name.size() < 15 ? name.size() : 15;
  std::memcpy(out, name.data(), n);
  if (dbf::NamesInCp437()) platform::OemToAnsi(out, n);
  return n;
}

}  // namespace

double JulianFromYmd(int year, int month, int day) {
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return kBlank;
  return static_cast<double>(DaysBefore(year) + DayOfYear(year, month, day) + 1721425);
}

bool YmdFromJulian(double julian, Ymd* out) {
  if (!(julian >= kFirstJulian && julian < kLastJulian + 1)) return false;
  // Civil-from-days on days since 1 March of year 0.
  const int64_t z = static_cast<int64_t>(julian) - 1721426 + 306;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  out->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out->month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out->year = static_cast<int>(yoe + era * 400 + (out->month <= 2 ? 1 : 0));
  return true;
}

double JulianFromStored(std::string_view stored) {
  if (stored.size() < 8) return kBlank;
  const int y = Digits(stored.substr(0, 4));
  const int m = Digits(stored.substr(4, 2));
  const int d = Digits(stored.substr(6, 2));
  if (y < 0 || m < 0 || d < 0) return kBlank;
  return JulianFromYmd(y, m, d);
}

double JulianFromDateText(std::string_view text) {
  const int y = dbf::DateYear(text);
  const int m = dbf::DateMonth(text);
  const int d = dbf::DateDay(text);
  // The routines give 0 for a field that is not numeric.
  if (m == 0 || d == 0) return kBlank;
  return JulianFromYmd(y, m, d);
}

void StoredFromJulian(double julian, char out[8]) {
  Ymd date;
  if (!YmdFromJulian(julian, &date)) {
    std::memset(out, ' ', 8);
    return;
  }
  Put4(out, date.year);
  Put2(out + 4, date.month);
  Put2(out + 6, date.day);
}

size_t DtocText(double julian, char out[10]) {
  const dbf::DateSettings& s = dbf::CurrentDateSettings();
  const int code = s.format_code;
  if (code < 0 || code == 7 || code > 8) return 0;
  const char sep = code == 1 ? '.' : code == 3 ? '-' : (code >= 4 && code <= 6) ? '.' : '/';
  const size_t ylen = s.century ? 4 : 2;
  const size_t len = 6 + ylen;
  Ymd date;
  if (!YmdFromJulian(julian, &date)) {
    std::memset(out, ' ', len);
    const size_t first = code == 1 ? ylen : 2;
    out[first] = sep;
    out[first + 3] = sep;
    return len;
  }
  char year[4];
  Put4(year, date.year);
  const char* y = year + (4 - ylen);
  if (code == 1) {
    std::memcpy(out, y, ylen);
    out[ylen] = sep, Put2(out + ylen + 1, date.month), out[ylen + 3] = sep, Put2(out + ylen + 4, date.day);
    return len;
  }
  const bool month_first = code == 0;
  Put2(out, month_first ? date.month : date.day);
  out[2] = sep;
  Put2(out + 3, month_first ? date.day : date.month);
  out[5] = sep;
  std::memcpy(out + 6, y, ylen);
  return len;
}

size_t DayNameText(double julian, char out[15]) {
  Ymd date;
  char text[10];
  const size_t n = YmdFromJulian(julian, &date) ? PictureText(date, text) : 0;
  return CopyName(dbf::DayName(std::string_view(text, n)), out);
}

size_t MonthNameText(double julian, char out[15]) {
  Ymd date;
  char text[10];
  const size_t n = YmdFromJulian(julian, &date) ? PictureText(date, text) : 0;
  return CopyName(dbf::MonthName(std::string_view(text, n)), out);
}

}  // namespace mw::index
