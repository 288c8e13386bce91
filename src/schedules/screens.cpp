#include "schedules/screens.h"

#include "schedules/tf_expenses.h"
#include "schedules/tf_family.h"
#include "schedules/tf_income.h"

namespace mw::schedules {

Screens AllScreens() {
  Screens s;
  s.family = RunFamily;
  s.expenses = RunExpenses;
  s.income = RunIncome;
  return s;
}

}  // namespace mw::schedules
