// The operations on a matter's records, on datasets the caller has opened:
// the matter session runs them for the screens, the workload tools run the
// same ones on their own views of the tables.
#pragma once

#include <functional>
#include <string>

#include "model/expense_list.h"

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {

struct ScheduleDef;

// Today as a date value, from the platform layer's clock.
double TodayValue();

// --- general ----------------------------------------------------------------

// A new matter's general record: the deleted record of that name taken back
// and emptied when there is one (the unique matter tag still holds its key,
// so a new record of that name would never be listed or found), else a new
// record with the matter key.  Both dates are set to today; the record is
// left in insert or edit state for the caller to fill in and store.
// known_new: the caller knows no record of that name exists, deleted or not
// (bulk loading), so the search for one is skipped.
void StartMatterRecord(dataset::TTzDbf& general, const std::string& name, bool known_new = false);
// Takes back a deleted general record stored under name, emptied but for its
// matter and in edit state; false when there is none (or when emptying it
// was refused for a lock).  The record is emptied and stored while still
// deleted, and only then recalled, so the old matter's data never shows.
bool ReuseDeletedMatter(dataset::TTzDbf& general, const std::string& name);
// Marks the matter's general record deleted (its schedules keep their
// records); false when there is no such visible matter.
bool DeleteMatterRecord(dataset::TTzDbf& general, const std::string& name);
// The general record's store rules: the expense period defaults to
// "monthly", dobypass tells whether a custom caption is set, and a record
// without a matter is dropped (cancelled, EAbort).
void GeneralStoreRules(dataset::TTzDbf& general);

// --- expenses ---------------------------------------------------------------

// Whether the matter has any expense item; leaves no filter behind.
bool HasExpenseItems(dataset::TTzDbf& expenses, const std::string& matter);
// Appends the default expense list for the matter, each item posted at once;
// before_item runs just before each append (the category it belongs to), fill
// just before each post.  Returns the number of items written.
int WriteDefaultExpenses(dataset::TTzDbf& expenses, const std::string& matter,
                         const std::function<void(const DefaultExpense&)>& before_item = nullptr,
                         const std::function<void(dataset::TTzDbf&, const DefaultExpense&)>& fill = nullptr);
// The expense store rule: an item without a description is never stored
// (cancelled, EAbort).
void ExpenseStoreRule(dataset::TTzDbf& expenses);

// --- schedules --------------------------------------------------------------

// The schedule store rule: the first record of a matter is stored as it is,
// a further one only with its identifying field filled in (else cancelled,
// EAbort).
void ScheduleStoreRule(dataset::TTzDbf& ds, const ScheduleDef& schedule);

// Sets ds's store step (BeforePost) to the rule of the catalogue table key:
// general, expenses or a schedule; other tables have none.
void InstallStoreRule(dataset::TTzDbf& ds, const std::string& key);

// --- figures ----------------------------------------------------------------

// The total income of an income record: nineteen fields, deductions not
// subtracted; 0 without a record.
double TotalIncome(dataset::TTzDbf& income);
// Salary less federal, state, local and social security tax (the income
// screen's Calc), from amounts already read.
double NetWages(double salary, double fedtax, double nystatetax, double localtax, double sstax);

}  // namespace mw::model
