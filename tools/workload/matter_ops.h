// The application's writes for one matter, through the matter layer's own
// operations (model/matter_ops.h) as the screens run them: creating the
// general record (a deleted one's taken back), the default expense list, the
// key-positioned family and income records, schedule records under the
// matter filter, and deleting a matter (its general record only).  The
// tables carry the layer's store rules (Tables).
//
// `fresh`: the caller knows the matter is new, so the searches the screens
// make first (which walk whole tables) are skipped; bulk loading relies on
// it.  Shared use passes false.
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

struct MatterFacts {
  Couple couple;
  int year = 2020;
  int number = 1;
  std::string name;  // the matter key
};

// A new matter with its facts drawn from rng; number keeps names unique.
MatterFacts NewMatter(Rng& rng, int number);

// False when a visible matter of that name exists (the dialog's "Dupe
// Matter is not allowed").  A deleted record of the name is taken back.
bool CreateGeneral(dataset::TTzDbf& general, const MatterFacts& m, Rng& rng, bool fresh);
// The 106 default items; with amounts, each item gets what a user would
// post (written with the append).  Returns the records appended: 0 when
// the matter had items already.
int WriteDefaultExpenses(dataset::TTzDbf& expenses, const MatterFacts& m, Rng* amounts, bool fresh);
// Posts an amount on one of the matter's expense records (a REPLACE).
bool PostExpenseAmount(dataset::TTzDbf& expenses, const std::string& matter, Rng& rng);
// Family or income: found by key and edited, else inserted.
enum class KeyedTable { kFamily, kIncome, kSupport };
void WriteKeyed(dataset::TTzDbf& ds, KeyedTable which, const MatterFacts& m, Rng& rng, bool fresh);
// count new records in a schedule table.
void AddScheduleRecords(dataset::TTzDbf& ds, const model::ScheduleDef& s, const MatterFacts& m, Rng& rng,
                        int count);
// Rewrites one of the matter's records in the schedule (memos included);
// false when the matter has none.
bool RewriteScheduleRecord(dataset::TTzDbf& ds, const model::ScheduleDef& s, const MatterFacts& m, Rng& rng);
// As the selection dialog deletes: the general record is marked deleted;
// the schedules keep their records.  False when there was no such matter.
bool DeleteMatter(dataset::TTzDbf& general, const std::string& matter);

}  // namespace mw::workload
