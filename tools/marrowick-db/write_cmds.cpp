// append, replace, delete, recall: one short locked write each, as the
// dataset component writes (ALock/APPEND/Unlock, RLock/REPLACE/Unlock).
#include "args.h"
#include "commands.h"
#include "dbf/engine.h"
#include "dbf/lock.h"
#include "memo_io.h"
#include "session.h"
#include "values.h"

namespace mw::tool {
namespace {

struct Change {
  const dbf::FieldDef* field;
  std::string value;  // UTF-8
};

// Checks every assignment against the open table before anything is
// written, so that a bad value leaves the table as it was.
std::vector<Change> ResolveChanges(const std::vector<Assignment>& assignments) {
  std::vector<Change> changes;
  for (const Assignment& a : assignments) changes.push_back({&FieldNamed(a.name), a.value});
  // A trial run on a scratch copy of the field buffer refuses bad values now.
  std::vector<uint8_t> scratch(dbf::FieldBuffer(), dbf::FieldBuffer() + dbf::RecSize());
  for (const Change& c : changes) {
    if (c.field->type == 'M') {
      ToAnsi(c.value, c.field->name);
    } else {
      StoreValue(*c.field, scratch.data(), c.value);
    }
  }
  return changes;
}

// Memo text first: the new block numbers must be in the buffer before the
// record is written.
void ApplyChanges(const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (c.field->type == 'M') {
      WriteMemoField(*c.field, ToAnsi(c.value, c.field->name));
    } else {
      StoreValue(*c.field, dbf::FieldBuffer(), c.value);
    }
  }
}

// Goes to the record and locks it, re-reading it under the lock so that the
// change applies to what is stored now.
void LockRecord(int64_t recno, const char* what) {
  dbf::GO(recno);
  LockOrFail(dbf::RLock, what);
  dbf::SKIP(0);
}

int Finish() {
  dbf::Unlock();
  CloseTable();
  return 0;
}

// delete and recall: one byte of one record, under its record lock.
int SetDeletionFlag(const Args& args, const char* command, const char* what, bool (*write)()) {
  if (args.size() != 2) throw ToolError(std::string("usage: ") + command + " TABLE RECNO");
  int64_t recno = ParseRecno(args[1]);
  OpenTable(args[0], false);
  LockRecord(recno, what);
  write();
  return Finish();
}

}  // namespace

int CmdAppend(const Args& args) {
  if (args.empty()) throw ToolError("usage: append TABLE NAME=VALUE...");
  std::vector<Assignment> assignments = ParseAssignments(args, 1);
  OpenTable(args[0], false);
  dbf::ClearRecord();
  std::vector<Change> changes = ResolveChanges(assignments);
  LockOrFail(dbf::ALock, "APPEND");
  dbf::ClearRecord();
  ApplyChanges(changes);
  dbf::APPEND();
  return Finish();
}

int CmdReplace(const Args& args) {
  if (args.size() < 3) throw ToolError("usage: replace TABLE RECNO NAME=VALUE...");
  std::vector<Assignment> assignments = ParseAssignments(args, 2);
  int64_t recno = ParseRecno(args[1]);
  OpenTable(args[0], false);
  std::vector<Change> changes = ResolveChanges(assignments);
  LockRecord(recno, "REPLACE");
  ApplyChanges(changes);
  dbf::REPLACE();
  return Finish();
}

int CmdDelete(const Args& args) { return SetDeletionFlag(args, "delete", "DeleteRec", dbf::DeleteRec); }

int CmdRecall(const Args& args) { return SetDeletionFlag(args, "recall", "RecallRec", dbf::RecallRec); }

}  // namespace mw::tool
