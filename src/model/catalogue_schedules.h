// The schedules of the assets, liabilities and summary screens as data.
//
// Each schedule is one table of the catalogue shown as one panel: a caption
// as its title, an optional heading above it, the boxes with their labels
// in input order, and the identifying box, whose empty text keeps a further
// record of the matter from being stored.  The screens build their panels
// from these lists; printing reads its tables in the same order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mw::model {

struct TableDef;

struct ScheduleField {
  std::string field;
  std::string label;
};

struct ScheduleDef {
  std::string table;    // the catalogue key ("cash"); Table(key) gives file and component
  std::string caption;  // the schedule's title
  std::string heading;  // shown above the schedule ("Cash Accounts"); empty for none
  std::string note;     // an instruction under the caption; empty for none
  std::string ident;    // the field of the identifying box
  std::vector<ScheduleField> fields;  // the boxes, in input order
};

// The eighteen asset schedules, in screen order.
const std::vector<ScheduleDef>& AssetSchedules();
// The eight liability schedules, in screen order.
const std::vector<ScheduleDef>& LiabilitySchedules();
// The summary screen's list of assets transferred.
const ScheduleDef& TransferSchedule();

// The schedule shown for a catalogue table; nullptr for a table that is no
// schedule (general, family, income, expenses, support).
const ScheduleDef* ScheduleOf(std::string_view table_key);
// The catalogue keys of a list of schedules, in order.
std::vector<std::string> ScheduleTableKeys(const std::vector<ScheduleDef>& schedules);
// The label of a field of a schedule; empty when the schedule has no box for it.
std::string LabelOf(const ScheduleDef& schedule, std::string_view field);
// The type letter and width of a field in a table's definition; 0 when the
// table has no such field.
char FieldType(const TableDef& table, std::string_view field, int* width = nullptr);

}  // namespace mw::model
