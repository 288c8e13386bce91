// The figures the printed statement shows, computed here once so that the
// report only places them: each schedule's total, the expenses by category
// and in all, the total income, total assets, total liabilities and the net
// worth (total assets less total liabilities).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {

struct StatementFigures {
  double total_income = 0;
  double total_expenses = 0;
  std::map<std::string, double> expense_categories;  // etype as stored, blanks trimmed -> total
  std::map<std::string, double> schedule_totals;     // schedule key ("cash", "ap", "axfered") -> total
  double total_assets = 0;
  double total_liabilities = 0;
  double net_worth = 0;
};

// The field a schedule's total adds up ("amt", "balance", "value",
// "networth", "amount"); empty for a table that is no schedule.
std::string AmountField(std::string_view schedule_key);

// The sum of the schedule's amount field over the records ds offers (its
// filter applies); ds is left on the record it was on.
double ScheduleTotal(dataset::TTzDbf& ds, std::string_view schedule_key);

// True when a record holds nothing but its matter: every other text, memo
// and date blank, every number 0, every logical false (the placeholder a
// schedule screen stores when it is opened).
bool IsBlankRecord(const dataset::TTzDbf& ds);

// Adds the schedule totals of a matter into the asset, liability and
// transfer figures; total assets and liabilities cover the schedules given
// (a schedule not given counts nothing), and the net worth follows from them.
void AddScheduleTotal(StatementFigures& figures, std::string_view schedule_key, double total);

// The expense figures: the amounts of the records ds offers, by category
// ("etype") and in all; ds is left on the record it was on.
void AddExpenses(StatementFigures& figures, dataset::TTzDbf& expenses);

}  // namespace mw::model
