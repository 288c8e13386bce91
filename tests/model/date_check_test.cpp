// The date check of the summary screen's transfer date, without a screen.
#include <gtest/gtest.h>

#include "dbf/engine_fixture.h"
#include "model/date_check.h"

namespace mw::testing {
namespace {

using DateCheckTest = EngineTest;

TEST_F(DateCheckTest, ShortDatesOfTheRegionalSettings) {
  const struct {
    const char* text;
    bool date;
  } cases[] = {
      {"02/29/2004", true}, {"1/5/2003", true},   {" 12/31/1999 ", true}, {"12/31/99", true},
      {"13/45/2003", false}, {"", false},         {"   ", false},         {"02/30/2004", false},
      {"2004", false},       {"1//2003", false},  {"1/5/2003/1", false},  {"1/5/20031", false},
      {"a/b/c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(model::IsDateText(c.text), c.date) << '"' << c.text << '"';
}

}  // namespace
}  // namespace mw::testing
