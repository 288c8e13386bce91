// Regional settings, read once from the C library and injectable in tests.
#pragma once

#include <string>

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

// The locale the engine uses (LocaleFromSystem() on first call unless set).
const Locale& CurrentLocale();
void SetCurrentLocale(const Locale& locale);

}  // namespace mw::platform
