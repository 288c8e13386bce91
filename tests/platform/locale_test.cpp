#include "platform/locale.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace mw::platform {
namespace {

TEST(Locale, DefaultIsTheUnitedStates) {
  const Locale loc = DefaultLocale();
  EXPECT_EQ(loc.short_date_format, "MM/dd/yyyy");
  EXPECT_EQ(loc.date_separator, '/');
  EXPECT_EQ(loc.decimal_point, '.');
  EXPECT_EQ(loc.thousands_separator, ',');
  EXPECT_EQ(loc.language, "en_US");
}

TEST(Locale, StrftimeDateFormatsBecomeWindowsNotation) {
  struct Case {
    const char* strftime;
    const char* windows;
    char separator;
  };
  const std::vector<Case> cases = {
      {"%m/%d/%Y", "MM/dd/yyyy", '/'}, {"%d.%m.%Y", "dd.MM.yyyy", '.'},
      {"%d/%m/%y", "dd/MM/yy", '/'},   {"%Y-%m-%d", "yyyy-MM-dd", '-'},
      {"%F", "yyyy-MM-dd", '-'},       {"%D", "MM/dd/yy", '/'},
      {"%e.%-m.%Y", "d.MM.yyyy", '.'}, {"%Y. %m. %d.", "yyyy. MM. dd.", '.'},
      {"%d/%m/%Y%", "dd/MM/yyyy%", '/'},
  };
  for (const Case& c : cases) {
    const std::string w = WindowsDateFormat(c.strftime);
    EXPECT_EQ(w, c.windows) << c.strftime;
    EXPECT_EQ(DateSeparatorOf(w), c.separator) << c.strftime;
  }
}

TEST(Locale, LanginfoTextsMakeALocale) {
  Locale de = LocaleFromLanginfo("%d.%m.%Y", ",", ".", "de_DE.UTF-8");
  EXPECT_EQ(de.short_date_format, "dd.MM.yyyy");
  EXPECT_EQ(de.date_separator, '.');
  EXPECT_EQ(de.decimal_point, ',');
  EXPECT_EQ(de.thousands_separator, '.');
  EXPECT_EQ(de.language, "de_DE");

  // A multibyte grouping character (narrow no-break space) becomes a space.
  Locale fr = LocaleFromLanginfo("%d/%m/%Y", ",", "\xE2\x80\xAF", "fr_CA.UTF-8@euro");
  EXPECT_EQ(fr.thousands_separator, ' ');
  EXPECT_EQ(fr.language, "fr_CA");

  // Nothing given: the defaults, and no grouping sign equal to the decimal point.
  Locale none = LocaleFromLanginfo(nullptr, "", "", "");
  EXPECT_EQ(none.short_date_format, "MM/dd/yyyy");
  EXPECT_EQ(none.decimal_point, '.');
  EXPECT_EQ(none.thousands_separator, ',');
  EXPECT_EQ(none.language, "en_US");
  EXPECT_EQ(LocaleFromLanginfo("%d.%m.%Y", ",", "", "C").thousands_separator, '.');
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Locale, PosixOrMissingSystemLocaleGivesTheDefault) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_XX.no-such-locale"}) {
    ScopedEnv all("LC_ALL", name);
    const Locale loc = LocaleFromSystem();
    EXPECT_EQ(loc.short_date_format, "MM/dd/yyyy") << name;
    EXPECT_EQ(loc.decimal_point, '.') << name;
    EXPECT_EQ(loc.language, "en_US") << name;
  }
}

TEST(Locale, CurrentLocaleIsInjectable) {
  Locale it = DefaultLocale();
  it.short_date_format = "dd/MM/yyyy";
  it.language = "it_IT";
  SetCurrentLocale(it);
  EXPECT_EQ(CurrentLocale().short_date_format, "dd/MM/yyyy");
  EXPECT_EQ(CurrentLocale().language, "it_IT");
  SetCurrentLocale(DefaultLocale());
}

}  // namespace
}  // namespace mw::platform
