// Date text: the engine hands dates to callers as text in a picture that
// follows the regional settings (MM/dd/yy, dd.MM.yyyy, ...), stores them as
// YYYYMMDD, and turns them into date values for the dataset component.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/locale.h"

namespace mw::dbf {

struct DateSettings {
  int format_code = 0;        // 0-8
  bool century = true;        // four-digit years
  int pivot = 1956;           // century window: yy >= pivot%100 -> pivot's century
  char decimal_point = '.';
  char thousands_separator = ',';
  // The application's short date format and separator, set by SetDateFormat.
  std::string app_short_date_format = "MM/dd/yyyy";
  char app_date_separator = '/';
};

DateSettings& CurrentDateSettings();

// Start-up: initial code from the language, the pivot from current_year,
// then the system's short date format decides code and century switch, and
// SetDateFormat runs.
void DateStartup(const platform::Locale& locale, int current_year);
// The same with platform::CurrentLocale() and the Env's today.
void DateStartup();
// The two rules of start-up: the code for a language ("de_DE", "en_US"),
// and the code for a system short date format and separator.
int InitialDateCode(std::string_view language);
int DateCodeFromShortDate(std::string_view short_date_format, char date_separator);
// Stores the code (above 8 -> 0) and sets the application's short date
// format and separator to the code's picture.
void SetDateFormat(int code);

// "MM/dd/yy" or "MM/dd/yyyy" etc. for the current code and century switch.
std::string DatePicture();
char DateSeparator();
// The blank picture of the current code and century switch ("  /  /    ").
std::string BlankPicture();
// Length of a date text in the current picture: 8 or 10.
int DateTextLength();
// True when text holds only spaces and the current separator.
bool IsBlankDateText(std::string_view text);

// Validate: true and *normalized (when given) set to the text in the
// current picture, with four year digits when the century switch is on.
bool ValidateDate(std::string_view text, std::string* normalized);
// YYYYMMDD, or eight spaces for an empty or invalid date.
std::string DateToStored(std::string_view text);
// YYYYMMDD -> text in the current picture; blanks or other non-digits ->
// blank picture.
std::string DateFromStored(std::string_view stored);

// Days since 30 December 1899 (the platform's date value); 0 for empty or
// invalid text.
int32_t DateToValue(std::string_view text);
// The reverse: text in the current picture; 0 gives the blank picture.
std::string DateFromValue(int32_t value);

// 1 = Sunday ... 7 = Saturday; 0 for an empty or invalid date.
int DayOfWeek(std::string_view text);
// Padded names from the current language's tables (OEM code page bytes);
// spaces for an empty date.
std::string DayName(std::string_view text);
std::string MonthName(std::string_view text);
// Whether those names are in code page 437 (every language but Russian,
// whose tables are in code page 866).
bool NamesInCp437();
// The fields by their positions in the picture, 0 where not numeric; a
// two-digit year goes through the century window.
int DateDay(std::string_view text);
int DateMonth(std::string_view text);
int DateYear(std::string_view text);

}  // namespace mw::dbf
