// The writing commands reach a table through the dataset component, as the
// application does: its locked writes, memo handling and index keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/tzdbf.h"
#include "values.h"

namespace mw::tool {

// Sends the dataset's messages (lock failures above all) to stderr and
// remembers them, so that a write the dataset skipped ends the tool with a
// failure instead of a silent success.  Installed once at start-up.
void InstallDatasetMessages();
// The messages not yet taken by a CheckWritten, oldest first; emptied.
std::vector<std::string> TakeDatasetMessages();

// One table opened shared through a TTzDbf: the alias comes from the file
// name, text is translated to and from the OEM code page, deleted records
// stay reachable by number and a missing table is not created.
class TableDataset {
 public:
  TableDataset(const std::string& table, bool read_only);
  ~TableDataset();
  TableDataset(const TableDataset&) = delete;
  TableDataset& operator=(const TableDataset&) = delete;

  dataset::TTzDbf& ds() { return ds_; }
  // Goes to physical record recno; a number beyond the table is the engine's
  // error 212, as GO reports it.
  void GoTo(int64_t recno);
  // Takes the lock of the current record before the dataset's Post takes
  // it again, waiting as long as the dataset would, and re-reads the record
  // under it: the fields a replace leaves alone are then written back as
  // they are stored now, not as they were before another user's write.
  void LockAndReread();
  // Ends with a ToolError when the dataset reported a message since the
  // last check: the operation (what) was not carried out.
  void CheckWritten(const std::string& what);

 private:
  dataset::TTzDbf ds_;
};

// A field of the table and the value to give it, checked before anything
// is written.
struct Change {
  dataset::TTzField* field;
  FieldValue value;
};

// The dataset field with that name (any case); refuses unknown names with
// a list of the table's fields.
dataset::TTzField& FieldOf(dataset::TTzDbf& ds, const std::string& name);
// Assigns the changes to the record being edited or inserted.
void ApplyChanges(const std::vector<Change>& changes);

}  // namespace mw::tool
