#include "schedules/screens.h"

#include "schedules/tf_assets.h"
#include "schedules/tf_expenses.h"
#include "schedules/tf_family.h"
#include "schedules/tf_income.h"
#include "schedules/tf_liabilities.h"
#include "schedules/tf_summary.h"

namespace mw::schedules {

Screens AllScreens() {
  Screens s;
  s.family = RunFamily;
  s.expenses = RunExpenses;
  s.income = RunIncome;
  s.assets = RunAssets;
  s.liabilities = RunLiabilities;
  s.summary = RunSummary;
  return s;
}

}  // namespace mw::schedules
