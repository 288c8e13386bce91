// Editing: insert, edit, post under a short lock, cancel, delete, restore.
#include "dataset/tzdbf.h"

#include <cstdio>
#include <cstring>

#include "dataset/keyedrecords.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/recordcodec.h"
#include "platform/codepage.h"
#include "platform/env.h"

namespace mw::dataset {
namespace {

// A number too wide for its field would be stored as '*' and read back as
// 0: the post is refused instead, and the record stays in edit.
void RefuseNumbersTooWide(const std::vector<std::unique_ptr<TTzField>>& fields, const uint8_t* record) {
  for (const auto& field : fields) {
    const dbf::FieldDef& f = field->Def();
    if (f.type != 'N' && f.type != 'F') continue;
    const double v = dbf::GetFieldNumber(f, record);
    if (dbf::NumberFits(v, f.length, f.decimals)) continue;
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.*f", dbf::NumberHasDouble(f) ? static_cast<int>(f.decimals) : 0, v);
    throw EDatasetError(0, dbf::NumberTooWideText(f, shown));
  }
}

// Character fields of a table kept in code page 437 take the plain forms
// of typographic look-alikes; a character the file's code page cannot
// hold, or text that those plain forms make too long, is refused before
// anything is written.
void StorableTextOnly(const std::vector<std::unique_ptr<TTzField>>& fields, uint8_t* record, platform::CodePage cp) {
  for (const auto& field : fields) {
    const dbf::FieldDef& f = field->Def();
    if (f.type != 'C') continue;
    const std::string text = dbf::GetFieldText(f, record);
    const std::string plain = StorableText(f.name, text, cp);
    if (plain == text) continue;
    const size_t used = plain.find_last_not_of(' ') + 1;  // 0 when all blank
    if (used > f.length) {
      throw EDatasetError(0, "Field '" + f.name + "' has " + std::to_string(used) +
                                 " characters once typographic marks are written plain; it holds " +
                                 std::to_string(f.length));
    }
    dbf::SetFieldText(f, record, plain.substr(0, used));
  }
}

}  // namespace

// --- editing -------------------------------------------------------------------------

void TTzDbf::CheckEditable(const TTzField&) const {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
    throw EDatasetError(0, "Dataset not in edit or insert mode");
  }
}

void TTzDbf::FieldChanged(TTzField* field) {
  modified_ = true;
  Notify(TDataEvent::deFieldChange, field);
}

void TTzDbf::CheckBrowseMode() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
}

void TTzDbf::Insert() {
  CheckActive("Insert");
  CheckBrowseMode();
  if (BeforeInsert) BeforeInsert(*this);
  recno_before_insert_ = empty_ ? 0 : recno_;
  dbf::ClearRecord();
  std::memcpy(record_.data(), dbf::FieldBuffer(area_), record_.size());
  active_ = record_.data();
  state_ = TDataSetState::dsInsert;
  modified_ = false;
  Notify(TDataEvent::deUpdateState);
  if (OnNewRecord) OnNewRecord(*this);
  modified_ = false;
  Notify(TDataEvent::deRecordChange);
  if (AfterInsert) AfterInsert(*this);
}

void TTzDbf::Edit() {
  CheckActive("Edit");
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  if (empty_) {
    Insert();
    return;
  }
  if (BeforeEdit) BeforeEdit(*this);
  state_ = TDataSetState::dsEdit;
  modified_ = false;
  Notify(TDataEvent::deUpdateState);
  if (AfterEdit) AfterEdit(*this);
}

namespace {

// A write's flush waits until its lock is released, so that another
// workstation waiting for the lock does not wait for the disk too; the
// write is reported as done only once it is flushed.
using FlushAfterUnlock = dbf::BulkWrite;

}  // namespace

bool TTzDbf::LockedWrite(bool (*lock)(), bool (*write)(), const LockFailed& handler, const char* what) {
  platform::Env* env = platform::CurrentEnv();
  const uint64_t start = env->TickMs();
  for (;;) {
    if (lock()) {
      bool ok = write();
      return ok;
    }
    if (handler) {
      bool retry = false;
      handler(*this, retry);
      dbf::Select(area_);
      if (retry) continue;
      return false;
    }
    // Another workstation holds the lock for the moment of its own write:
    // wait a little before giving up, so that the user's record is kept.
    if (env->TickMs() - start < LockPatienceMs()) {
      env->SleepMs(10);
      continue;
    }
    ShowDatasetMessage(std::string("Lock failed [") + what + "]");
    return false;
  }
}

void TTzDbf::ResyncAfterWrite(uint32_t written) {
  dbf::Select(area_);
  GoEngine(written);
  if (dbf::RecordVisible()) {
    // The record written is the current one, neither before nor beyond
    // the ends (an empty view's BOF/EOF must not outlive its first post).
    SyncFromEngine();
    eof_ = bof_ = false;
    return;
  }
  // The record just written is not in the view: move to a neighbour.
  dbf::Unlock();
  dbf::SKIP(1);
  if (dbf::dEOF()) {
    GoEngine(written);
    dbf::SKIP(-1);
    if (dbf::dBOF() && !dbf::RecordVisible()) dbf::GoTop();
  }
  SyncFromEngine();
  if (!empty_) eof_ = bof_ = false;
}

platform::CodePage TTzDbf::TextCodePage() const {
  const dbf::Table* t = dbf::TableIn(area_);
  return t != nullptr ? t->code_page : platform::CodePage::k437;
}

void TTzDbf::Post() {
  CheckActive("Post");
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  Notify(TDataEvent::deUpdateRecord);
  if (BeforePost) BeforePost(*this);
  RefuseNumbersTooWide(fields_, record_.data());
  if (TableLanguage == TTableLanguage::tlOem) StorableTextOnly(fields_, record_.data(), TextCodePage());
  dbf::Select(area_);
  const bool inserting = state_ == TDataSetState::dsInsert;
  uint32_t written = 0;
  bool ok = false;
  if (inserting) {
    record_[0] = 0;
    std::memcpy(dbf::FieldBuffer(area_), record_.data(), record_.size());
    if (!ReadOnly) {
      FlushAfterUnlock flush;
      ok = LockedWrite(dbf::ALock, dbf::APPEND, OnALockFailedOnInsert, "Insert");
      if (ok) written = static_cast<uint32_t>(dbf::RecNo());
      dbf::Unlock();
      ok = flush.Finish() && ok;
    }
  } else {
    if (empty_) throw EDatasetError(1403, "Dataset error: 1403");
    GoEngine(recno_);
    std::memcpy(dbf::FieldBuffer(area_), record_.data(), record_.size());
    FlushAfterUnlock flush;
    ok = LockedWrite(dbf::RLock, dbf::REPLACE, OnRLockFailedOnPost, "Post");
    if (ok) written = static_cast<uint32_t>(recno_);
    dbf::Unlock();
    ok = flush.Finish() && ok;
  }
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  if (ok) {
    ResyncAfterWrite(written);
  } else if (inserting && recno_before_insert_ != 0) {
    GoEngine(recno_before_insert_);
    SyncFromEngine();
  } else if (inserting) {
    First();
  } else {
    GoEngine(recno_);
    dbf::SKIP(0);
    CopyFromEngine();
  }
  Notify(TDataEvent::deUpdateState);
  Notify(TDataEvent::deDataSetChange);
  if (ok && AfterPost) AfterPost(*this);
}

void TTzDbf::Cancel() {
  CheckActive("Cancel");
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (BeforeCancel) BeforeCancel(*this);
  const bool inserting = state_ == TDataSetState::dsInsert;
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  int64_t back = inserting ? recno_before_insert_ : recno_;
  if (back != 0 && GoEngine(back)) {
    dbf::SKIP(0);
    SyncFromEngine();
  } else {
    dbf::ClearRecord();
    SyncFromEngine();
    if (inserting) First();
  }
  Notify(TDataEvent::deUpdateState);
  Notify(TDataEvent::deDataSetChange);
  if (AfterCancel) AfterCancel(*this);
}

void TTzDbf::Delete() {
  CheckActive("Delete");
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (empty_) throw EDatasetError(0, "Cannot perform this operation on an empty dataset");
  if (state_ == TDataSetState::dsEdit) Cancel();
  if (BeforeDelete) BeforeDelete(*this);
  dbf::Select(area_);
  GoEngine(recno_);
  FlushAfterUnlock flush;
  bool ok = LockedWrite(dbf::RLock, dbf::DeleteRec, OnRLockFailedOnDelete, "Delete");
  dbf::Unlock();
  ok = flush.Finish() && ok;
  if (ok) ResyncAfterWrite(static_cast<uint32_t>(recno_));
  Notify(TDataEvent::deDataSetChange);
  if (ok && AfterDelete) AfterDelete(*this);
}

void TTzDbf::Restore() {
  CheckActive("Restore");
  CheckBrowseMode();
  if (empty_) return;
  if (BeforeRestore) BeforeRestore(*this);
  dbf::Select(area_);
  GoEngine(recno_);
  FlushAfterUnlock flush;
  bool ok = LockedWrite(dbf::RLock, dbf::RecallRec, OnRLockFailedOnRestore, "Restore");
  dbf::Unlock();
  ok = flush.Finish() && ok;
  GoEngine(recno_);
  CopyFromEngine();
  Notify(TDataEvent::deDataSetChange);
  if (ok && AfterRestore) AfterRestore(*this);
}

}  // namespace mw::dataset
