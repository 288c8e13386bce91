#include "model/schedule_keep.h"

#include <cctype>
#include <map>

#include "dataset/tzdbf.h"
#include "dataset/tzfield.h"
#include "model/catalogue_schedules.h"

namespace mw::model {
namespace {

// What one record of each schedule is, as a sentence names it.
const std::map<std::string, std::string, std::less<>>& RecordKinds() {
  static const std::map<std::string, std::string, std::less<>> kinds = {
      {"cash", "cash entry"},
      {"checking", "checking account"},
      {"savings", "savings account"},
      {"security", "security deposit"},
      {"othercash", "deposit"},
      {"bonds", "bond or note"},
      {"stocks", "stock holding"},
      {"broker", "broker margin account"},
      {"loans", "loan"},
      {"business", "business interest"},
      {"lifeins", "life insurance policy"},
      {"vehicles", "vehicle"},
      {"realestate", "real estate holding"},
      {"vested", "vested interest"},
      {"contingent", "contingent interest"},
      {"household", "household furnishing"},
      {"jewelry", "precious object"},
      {"other2", "asset"},
      {"ap", "account payable"},
      {"notes", "note payable"},
      {"installap", "installment account"},
      {"lbroker", "broker's margin account"},
      {"mortpay", "mortgage"},
      {"taxespay", "tax payable"},
      {"loanslife", "life insurance loan"},
      {"otherliab", "liability"},
      {"axfered", "transfer"},
  };
  return kinds;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == 0;
}

bool FieldHoldsData(const dataset::TTzField& f) {
  switch (f.DataType()) {
    case 'N':
    case 'F': return f.AsFloat() != 0;
    case 'L': return f.AsString() == "True";
    default: return !f.IsNull() && f.AsString().find_first_not_of(' ') != std::string::npos;
  }
}

}  // namespace

bool MissesIdentifyingField(dataset::TTzDbf& ds, const ScheduleDef& schedule) {
  return ds.GetFilteredCount() > 0 && ds.FieldByName(schedule.ident)->AsString().empty();
}

bool HoldsUserData(const dataset::TTzDbf& ds) {
  if (ds.State() == dataset::TDataSetState::dsEdit) return ds.Modified();
  if (ds.State() != dataset::TDataSetState::dsInsert) return false;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const dataset::TTzField* f = ds.Fields(i);
    if (EqualsIgnoringCase(f->FieldName(), "matter")) continue;
    if (FieldHoldsData(*f)) return true;
  }
  return false;
}

std::string RecordKind(const ScheduleDef& schedule) {
  const auto& kinds = RecordKinds();
  const auto it = kinds.find(schedule.table);
  return it != kinds.end() ? it->second : "record";
}

std::string IdentifyingLabel(const ScheduleDef& schedule) {
  std::string label = LabelOf(schedule, schedule.ident);
  label.erase(std::min(label.find(" ("), label.size()));
  while (!label.empty() && label.back() == ' ') label.pop_back();
  if (!label.empty()) label[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[0])));
  return label.empty() ? schedule.ident : label;
}

std::string NotKeptWarning(const ScheduleDef& schedule, bool new_record) {
  const std::string head = "This " + RecordKind(schedule) + " has no " + IdentifyingLabel(schedule);
  return new_record ? head + " and will not be kept." : head + "; your changes to it will not be kept.";
}

}  // namespace mw::model
