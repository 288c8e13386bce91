// The statement's tables: every table file of the data directory with its
// fields, index tags and the settings its datasets are opened with.  The
// screens and printing configure their datasets from here, so that a field
// list exists in exactly one place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {

struct TableDef {
  std::string key;             // "general", "cash", ...
  std::string file;            // as the screens spell it: "F_vehicals.dbf"
  std::string print_file;      // as printing spells it ("F_Vehicals.dbf"); same file
  std::string component;       // the screen's dataset object: "T_Vehicals"
  std::string section;         // the statement's wording
  std::vector<std::string> fields;  // DbfFields lines: "matter, C, 50, 0"
  std::vector<std::string> tags;    // IndexList lines (pairs), empty for none
  bool hide_deleted = true;
  bool one_per_matter = false;      // found by key search, not filtered
};

// All 32 tables in the order of the statement.
const std::vector<TableDef>& Catalogue();
// The table with this key; throws std::out_of_range for an unknown key.
const TableDef& Table(std::string_view key);

// Sets up a dataset as every screen does: file name (DataPath + file name,
// appended directly), fields, tags, OEM text, shared, created when missing,
// deleted records hidden as the table says.  upper_case_tags: the printing
// and selection copies spell the key expression in upper case.
void Configure(dataset::TTzDbf& ds, const TableDef& table, const std::string& data_path,
               bool printing = false);

// The matter key as stored: cut to 50 characters.
std::string MatterKey(const std::string& name);
// MatterFilter: the record's matter text equals current_matter exactly
// (letter case and leading blanks count).
bool MatterFilter(const dataset::TTzDbf& ds, const std::string& current_matter);
// The key search on the unique matter tag (general, family, income).
bool FindMatter(dataset::TTzDbf& ds, const std::string& current_matter);

}  // namespace mw::model
