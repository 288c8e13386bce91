// append, replace, delete, recall: one record each through the dataset
// component, which takes the short locks itself (Insert/Post under the
// append lock, Edit/Post, Delete and Restore under the record lock).
#include "args.h"
#include "commands.h"
#include "table_dataset.h"

namespace mw::tool {
namespace {

// Checks every assignment against the open table before anything is
// written, so that a bad value leaves the table as it was.
std::vector<Change> ResolveChanges(dataset::TTzDbf& ds, const std::vector<Assignment>& assignments) {
  std::vector<Change> changes;
  for (const Assignment& a : assignments) {
    dataset::TTzField& f = FieldOf(ds, a.name);
    changes.push_back({&f, ParseValue(f.Def(), a.value, ds.TextCodePage())});
  }
  return changes;
}

// delete and recall: the deletion mark of one record.
int SetDeletionMark(const Args& args, const char* command, bool deleted) {
  if (args.size() != 2) throw ToolError(std::string("usage: ") + command + " TABLE RECNO");
  const int64_t recno = ParseRecno(args[1]);
  TableDataset table(args[0], false);
  table.GoTo(recno);
  if (deleted) {
    table.ds().Delete();
  } else {
    table.ds().Restore();
  }
  table.CheckWritten("record " + std::to_string(recno));
  return 0;
}

}  // namespace

int CmdAppend(const Args& args) {
  if (args.empty()) throw ToolError("usage: append TABLE NAME=VALUE...");
  std::vector<Assignment> assignments = ParseAssignments(args, 1);
  TableDataset table(args[0], false);
  std::vector<Change> changes = ResolveChanges(table.ds(), assignments);
  table.ds().Insert();
  ApplyChanges(changes);
  table.ds().Post();
  table.CheckWritten("the new record");
  return 0;
}

int CmdReplace(const Args& args) {
  if (args.size() < 3) throw ToolError("usage: replace TABLE RECNO NAME=VALUE...");
  std::vector<Assignment> assignments = ParseAssignments(args, 2);
  const int64_t recno = ParseRecno(args[1]);
  TableDataset table(args[0], false);
  std::vector<Change> changes = ResolveChanges(table.ds(), assignments);
  table.GoTo(recno);
  table.LockAndReread();
  table.CheckWritten("record " + std::to_string(recno));
  table.ds().Edit();
  ApplyChanges(changes);
  table.ds().Post();
  table.CheckWritten("record " + std::to_string(recno));
  return 0;
}

int CmdDelete(const Args& args) { return SetDeletionMark(args, "delete", true); }

int CmdRecall(const Args& args) { return SetDeletionMark(args, "recall", false); }

}  // namespace mw::tool
