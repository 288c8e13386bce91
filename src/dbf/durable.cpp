// Flushing what the engine writes: after each write the engine reports as
// done, or once at the end of bulk work (see engine.h).
//
// A write leaves a flag on what it touched (the table, its memo file, its
// index file) where the flush waits; whoever ends the wait (the next
// write's own flush, FlushFile, the close, the end of a BulkWrite) flushes
// every flagged file of the work area together.
#include <string>
#include <vector>

#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/memo.h"
#include "dbf/workarea.h"

namespace mw::dbf {
using namespace internal;

namespace {

struct Batch {
  std::vector<platform::File*> files;
  std::vector<std::string> names;
  void Add(platform::File* f, const std::string& name) {
    if (f == nullptr) return;
    files.push_back(f);
    names.push_back(name);
  }
};

// The memo and index files with writes waiting; from here on they count as
// flushed, the caller flushing them at once.
void TakeMemoAndIndex(WorkArea& a, Batch* batch) {
  Table& t = *a.table;
  if (t.memo && t.memo->unflushed) {
    t.memo->unflushed = false;
    batch->Add(t.memo->file.get(), t.memo->file_name);
  }
  if (a.index) {
    std::string name;
    platform::File* f = a.index->TakeUnflushed(&name);
    batch->Add(f, name);
  }
}

int FlushBatch(const Batch& batch, std::string* failed_name) {
  if (batch.files.empty()) return 0;
  size_t failed = 0;
  const int rc = platform::CurrentEnv()->FlushFiles(batch.files.data(), batch.files.size(), &failed);
  if (rc != 0) *failed_name = batch.names[failed];
  return rc;
}

bool Recorded(int rc, const std::string& name, const char* command) {
  if (rc == 0) return true;
  RecordError(static_cast<uint16_t>(rc), "File:  " + name + " [" + command + "]");
  return false;
}

// Every open table's pending writes; false after recording the first failure.
bool FlushAllAreas(const char* command) {
  bool ok = true;
  for (int i = 1; i <= kWorkAreas; ++i) {
    WorkArea& a = E().areas[i];
    if (a.table && !FlushPending(a, command)) ok = false;
  }
  return ok;
}

}  // namespace

namespace internal {

bool FlushDeferred(const Table& t) {
  // Without network locking every table is "exclusive", but that is a
  // single-user setting, not bulk work.
  return E().bulk_depth > 0 || (t.exclusive && CurrentLockSettings().network_locking);
}

int WriteCount(Table& t) {
  const platform::CalendarDate today = platform::CurrentEnv()->Today();
  int rc = 0;
  if (t.IsLevel2()) {
    const uint32_t n = t.rec_count > 0xFFFF ? 0xFFFF : t.rec_count;
    t.header[1] = static_cast<uint8_t>(n & 0xFF);
    t.header[2] = static_cast<uint8_t>(n >> 8);
    t.header[3] = static_cast<uint8_t>(today.month);
    t.header[4] = static_cast<uint8_t>(today.day);
    t.header[5] = static_cast<uint8_t>(today.year - 1900);
    rc = t.file->WriteAt(1, t.header + 1, 5);
  } else {
    t.header[1] = static_cast<uint8_t>(today.year - 1900);
    t.header[2] = static_cast<uint8_t>(today.month);
    t.header[3] = static_cast<uint8_t>(today.day);
    for (int i = 0; i < 4; ++i) t.header[4 + i] = static_cast<uint8_t>(t.rec_count >> (8 * i));
    rc = t.file->WriteAt(1, t.header + 1, 7);
  }
  if (rc == 0) t.count_behind = false;
  return rc;
}

bool MakeDurable(WorkArea& a, const char* command) {
  Table& t = *a.table;
  const bool deferred = FlushDeferred(t);
  // Programs that read the count from the header (and check) find the
  // record after a power cut too.  A shared table's writer holds the
  // append lock here, so no other count can come between; a table held
  // exclusively writes its count once, at its end.
  if (t.count_behind && !(deferred && t.exclusive) && !Recorded(WriteCount(t), t.file_name, command)) return false;
  if (deferred) {
    t.unflushed = true;
    return true;
  }
  Batch batch;
  batch.Add(t.file.get(), t.file_name);
  t.unflushed = false;
  TakeMemoAndIndex(a, &batch);
  std::string failed;
  return Recorded(FlushBatch(batch, &failed), failed, command);
}

int SyncPending(WorkArea& a, std::string* failed_name) {
  Table& t = *a.table;
  if (t.count_behind && !t.read_only) {
    const int rc = RewriteHeader(t);
    if (rc != 0) {
      *failed_name = t.file_name;
      return rc;
    }
    t.unflushed = true;
  }
  Batch batch;
  if (t.unflushed) batch.Add(t.file.get(), t.file_name);
  t.unflushed = false;
  TakeMemoAndIndex(a, &batch);
  return FlushBatch(batch, failed_name);
}

bool FlushPending(WorkArea& a, const char* command) {
  std::string failed;
  const int rc = SyncPending(a, &failed);
  return Recorded(rc, failed, command);
}

}  // namespace internal

BulkWrite::BulkWrite() { ++E().bulk_depth; }

BulkWrite::~BulkWrite() {
  if (!open_) return;
  try {
    QuietErrors quiet;
    Finish();
  } catch (...) {
    // Recorded; a destructor must not throw.
  }
}

bool BulkWrite::Finish() {
  if (!open_) return true;
  open_ = false;
  if (E().bulk_depth > 0) --E().bulk_depth;
  if (E().bulk_depth > 0) return true;
  return FlushAllAreas("FlushFile");
}

bool InBulkWrite() { return E().bulk_depth > 0; }

}  // namespace mw::dbf
