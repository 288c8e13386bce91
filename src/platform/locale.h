// Regional settings, read once from the C library and injectable in tests.
#pragma once

#include <string>
#include <string_view>

namespace mw::platform {

struct Locale {
  // Short date format in Windows notation (M, d, y letters), e.g. MM/dd/yyyy.
  std::string short_date_format = "MM/dd/yyyy";
  char date_separator = '/';
  char decimal_point = '.';
  char thousands_separator = ',';
  // Language and territory, POSIX style ("en_US", "de_DE", "fr_CA").
  std::string language = "en_US";
};

// The United States settings, used when the system sets nothing.
Locale DefaultLocale();
// Reads LC_TIME / LC_NUMERIC / LC_MESSAGES of the environment through
// nl_langinfo; the C and POSIX locales give DefaultLocale().
Locale LocaleFromSystem();

// The pieces of LocaleFromSystem, separate so that tests need no installed
// locale.  "%d.%m.%Y" -> "dd.MM.yyyy".
std::string WindowsDateFormat(std::string_view strftime_format);
// The first character of a Windows date format that is no field letter.
char DateSeparatorOf(std::string_view windows_format);
// "de_DE.UTF-8@euro" -> "de_DE"; C, POSIX and empty give the default's.
std::string LanguageFromLocaleName(std::string_view name);
// A Locale from nl_langinfo's D_FMT, RADIXCHAR and THOUSEP texts and the
// name of the LC_MESSAGES locale.
Locale LocaleFromLanginfo(const char* d_fmt, const char* radix, const char* thousep,
                          std::string_view messages_name);

// The locale the engine uses (LocaleFromSystem() on first call unless set).
const Locale& CurrentLocale();
void SetCurrentLocale(const Locale& locale);

}  // namespace mw::platform
