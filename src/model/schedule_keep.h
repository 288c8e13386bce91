// Whether a schedule keeps the record in hand, and how to tell the user
// before one that holds data is lost.
//
// A further record of a matter whose identifying field is empty is not
// stored (ScheduleStoreRule): a new one disappears, a change to a stored one
// is undone.  A wholly empty new record may go silently; any other must be
// named to the user first, by the kind of record and the missing field.
#pragma once

#include <string>

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {

struct ScheduleDef;

// The store rule's test: the matter already has a stored record in the
// schedule and the identifying field of the record in hand is empty.
bool MissesIdentifyingField(dataset::TTzDbf& ds, const ScheduleDef& schedule);
// Whether the record in hand (insert or edit state) holds something the user
// would lose: a new record any field but its matter key; a stored one a
// change not yet stored.
bool HoldsUserData(const dataset::TTzDbf& ds);
// What a record of the schedule is called ("mortgage", "cash entry").
std::string RecordKind(const ScheduleDef& schedule);
// The identifying field's label as it reads inside a sentence
// ("date of incurring debt"): first letter small, explanation in brackets cut.
std::string IdentifyingLabel(const ScheduleDef& schedule);
// "This mortgage has no date of incurring debt and will not be kept." (a new
// record) or "... has no ...; your changes to it will not be kept." (a stored one).
std::string NotKeptWarning(const ScheduleDef& schedule, bool new_record);

}  // namespace mw::model
