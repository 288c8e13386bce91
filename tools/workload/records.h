// What a user types into each screen, generated: the fields of one record
// of the general, family, income and support tables, an expense amount and
// the boxes of a schedule record.
#pragma once

#include <string>

#include "people.h"

namespace mw::dataset {
class TTzDbf;
}
namespace mw::model {
struct ScheduleDef;
}

namespace mw::workload {

// Sets a field by name from text: character fields cut to their width,
// numbers parsed, memos whole.
void SetText(dataset::TTzDbf& ds, const char* field, const std::string& text);
void SetNumber(dataset::TTzDbf& ds, const char* field, double value);

// The general record's fields other than matter, adate, asofdate and
// dobypass (which the store rule sets).
void FillGeneral(dataset::TTzDbf& ds, const Couple& c, int year, int number, Rng& rng);
void FillFamily(dataset::TTzDbf& ds, const Couple& c, int year, Rng& rng);
void FillIncome(dataset::TTzDbf& ds, const Couple& c, Rng& rng);
void FillSupport(dataset::TTzDbf& ds, const Couple& c, int year, Rng& rng);
// A monthly amount for a default expense item; 0 for the many items a
// client leaves empty.
double ExpenseAmount(const std::string& category, Rng& rng);
// Every box of the schedule, the identifying one never empty.
void FillSchedule(dataset::TTzDbf& ds, const model::ScheduleDef& schedule, const Couple& c, Rng& rng);

}  // namespace mw::workload
