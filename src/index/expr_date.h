// Dates inside expressions are Julian day numbers held in a double; the
// blank date is 1e100.  Day 1721426 is 1 January of year 1 (proleptic
// Gregorian); numbers outside 1721426..5373484 (31 December 9999) render
// as a blank date.
#pragma once

#include <cstddef>
#include <string_view>

namespace mw::index {

inline constexpr double kFirstJulian = 1721426;
inline constexpr double kLastJulian = 5373484;

struct Ymd {
  int year, month, day;
};

// 1e100 for a negative year, a month outside 1-12 or a day outside the month.
double JulianFromYmd(int year, int month, int day);
// False for the blank date and everything out of range.
bool YmdFromJulian(double julian, Ymd* out);

// "YYYYMMDD"; eight blanks or anything invalid gives 1e100.
double JulianFromStored(std::string_view stored);
// Text in the current date picture (two-digit years through the century
// window); invalid or blank text gives 1e100.
double JulianFromDateText(std::string_view text);
// Writes "YYYYMMDD", or eight blanks for a blank or out-of-range date.
void StoredFromJulian(double julian, char out[8]);

// DTOC: the date in the current date code and century switch; returns the
// length written (at most 10).
size_t DtocText(double julian, char out[10]);
// CDOW and CMONTH through the table engine's name tables; returns the
// length written (at most 15).
size_t DayNameText(double julian, char out[15]);
size_t MonthNameText(double julian, char out[15]);

}  // namespace mw::index
