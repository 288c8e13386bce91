// Opening and closing tables, work-area selection.
#include <cstdio>
#include <cstring>
#include <exception>

#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/memo.h"
#include "dbf/recordcodec.h"
#include "dbf/workarea.h"
#include "platform/codepage.h"
#include "platform/trim.h"
#include "platform/write_behind.h"

namespace mw::dbf {
namespace internal {


Table* Need(const char* command) {
  Table* t = Cur().table.get();
  if (t == nullptr) {
    RecordError(215, std::string("No database in use [") + command + "]  WorkArea = " + std::to_string(CurNo()));
  }
  return t;
}

std::string ToUpperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string Trim(const std::string& s) { return platform::Trim(s, " \t\r\n"); }

void CallHook(WorkArea& a, int slot) {
  if (a.hook) a.hook(slot);
}

namespace {

std::string StampText(int year, int month, int day) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d%02d", year, month % 100, day % 100);
  return b;
}

// Takes " EXCLUSIVE" and " ALIAS <name>" out of a USE command.
void ParseUseCommand(const std::string& command, std::string* file, bool* exclusive, std::string* alias) {
  std::string text = " " + Trim(command);
  std::string upper = ToUpperAscii(text);
  *exclusive = false;
  alias->clear();
  size_t at = upper.find(" ALIAS ");
  if (at != std::string::npos) {
    size_t b = upper.find_first_not_of(' ', at + 7);
    size_t e = b == std::string::npos ? upper.size() : upper.find(' ', b);
    if (e == std::string::npos) e = upper.size();
    if (b != std::string::npos) *alias = text.substr(b, e - b);
    text.erase(at, e - at);
    upper.erase(at, e - at);
  }
  at = upper.find(" EXCLUSIVE");
  if (at != std::string::npos && (at + 10 == upper.size() || upper[at + 10] == ' ')) {
    *exclusive = true;
    text.erase(at, 10);
  }
  *file = Trim(text);
}

bool Fail(int code, const std::string& message, Table* t) {
  if (t != nullptr) t->file.reset();
  RecordError(static_cast<uint16_t>(code), message);
  return false;
}

// What does not add up between the header, the descriptors and the file
// size; empty when the table can be used.  Records are read and appended at
// offsets computed from these figures, so a table where they disagree would
// show header bytes as records or be written over its own descriptors.
std::string HeaderFault(Table& t, const std::vector<uint8_t>& area, size_t count) {
  if (!t.IsLevel2()) {
    // The descriptors and their terminator must lie inside the header length;
    // one found early (a longer header, as some programs write) is fine.
    const size_t width = IsLevel7(t.version) ? 48 : 32, start = IsLevel7(t.version) ? 36 : 0;
    const size_t terminator = start + t.fields.size() * width;  // within area
    if (t.fields.size() == count) {
      if (terminator >= area.size()) return "Header length leaves no room for the descriptor terminator";
      if (area[terminator] != 0x0D && area[terminator] != 0x0A) {
        return "Field descriptors are not ended by 0x0D within the header length";
      }
    }
  }
  for (const FieldDef& f : t.fields) {
    if (f.length == 0) return "Field " + f.name + " has length 0";
  }
  LayoutFields(&t.fields);
  // A record length too short for its fields would make every read run past
  // the record.
  const FieldDef& last = t.fields.back();
  if (t.record_length < last.offset + last.length || t.record_length == 0) {
    return "Record length does not match the fields";
  }
  uint64_t size = 0;
  if (t.file->Size(&size) != 0) return "File size cannot be read";
  if (size < t.header_length) return "Header is longer than the file";
  // A count behind the file is what a writer that stopped before closing
  // leaves; a count beyond it means records are missing.
  const uint64_t held = (size - t.header_length) / t.record_length;
  if (t.rec_count > held) {
    return "Header counts " + std::to_string(t.rec_count) + " records, the file holds " + std::to_string(held);
  }
  return {};
}

// Reads the header and descriptors of an opened file into t.
bool ReadHeader(Table& t, const std::string& name) {
  size_t got = 0;
  int rc = t.file->ReadAt(0, t.header, 32, &got);
  if (rc != 0) return Fail(rc, "Error reading " + name + " [Use/OpenDbf]", &t);
  if (got < 32) return Fail(210, name + " is not a dBASE database. (Prolog is less than 32 bytes) [USE/OpenDBF]", &t);
  t.version = t.header[0];
  if (!AcceptedVersion(t.version)) {
    return Fail(210, name + " is not a dBASE database.(Invalid version byte)+ [USE/OpenDBF]", &t);
  }
  const DbfProlog prolog = DecodeProlog(t.header);
  std::vector<uint8_t> area;
  size_t count = 0;
  if (t.IsLevel2()) {
    uint64_t size = 0;
    t.file->Size(&size);
    if (size < 521) return Fail(210, name + " is not a dBASE database.(Header is less than 521 bytes) [Use/OpenDBF]", &t);
    area.resize(512);
    rc = t.file->ReadAt(8, area.data(), area.size(), &got);
    if (rc != 0 || got < area.size()) return Fail(rc ? rc : 100, "Error reading " + name + " [Use/OpenDbf]", &t);
    count = 32;
  } else {
    long fields = FieldCountFor(t.version, prolog.header_length);
    if (fields < 1 || fields > 255) {
      return Fail(210, name + " is not a dBASE database. (Number of fields is out of range) [Use/OpenDbf]", &t);
    }
    count = static_cast<size_t>(fields);
    area.resize(prolog.header_length - kDbfPrologSize);
    rc = t.file->ReadAt(kDbfPrologSize, area.data(), area.size(), &got);
    if (rc != 0 || got < area.size()) return Fail(rc ? rc : 100, "Error reading " + name + " [Use/OpenDbf]", &t);
  }
  t.header_length = prolog.header_length;
  t.record_length = prolog.record_length;
  t.rec_count = prolog.rec_count;
  t.last_update = StampText(prolog.year, prolog.month, prolog.day);
  std::string bad_name;
  char bad_type = 0;
  rc = DecodeDescriptors(t.version, area.data(), area.size(), count, &t.fields, &bad_name, &bad_type);
  if (rc == 222) return Fail(222, "Error reading " + name + " [Use/OpenDbf]", &t);
  if (rc == 211) {
    return Fail(211, "Field: " + bad_name + " [" + std::string(1, bad_type) + "] in " + name +
                         " is not a valid field type", &t);
  }
  if (t.fields.empty()) return Fail(100, "Error reading " + name + " [Use/OpenDbf]", &t);
  const std::string fault = HeaderFault(t, area, count);
  if (!fault.empty()) return Fail(210, name + " is not a dBASE database. (" + fault + ") [Use/OpenDbf]", &t);
  t.has_memo = !t.IsLevel2() && (t.version & 0x80) != 0;
  return true;
}

std::string DefaultAlias(const std::string& file) {
  size_t slash = file.find_last_of('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

}  // namespace

std::string WithDefaultExtension(const std::string& file, const char* ext) {
  size_t slash = file.find_last_of('/');
  size_t dot = file.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return file;
  return file + "." + ext;
}

void RefreshCount(Table& t) {
  if (t.exclusive) return;
  uint64_t size = 0;
  if (t.file->Size(&size) != 0 || size < t.header_length) return;
  uint64_t n = (size - t.header_length) / t.record_length;
  t.rec_count = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

void ClearBuffers(WorkArea& a) {
  Table& t = *a.table;
  a.decode_pending = false;
  std::memset(t.record.data(), ' ', t.record.size());
  DecodeRecord(t, a.buf);
}

void PlaceAtEof(WorkArea& a) {
  Table& t = *a.table;
  t.recno = static_cast<int64_t>(t.rec_count) + 1;
  ClearBuffers(a);
  t.eof = true;
}

void CloseArea(int slot) {
  WorkArea& a = E().areas[slot];
  if (!a.table) return;
  Table& t = *a.table;
  int saved = E().current;
  E().current = slot;
  Unlock();
  // Writes that waited for the end of bulk work reach the disk before
  // their files close.
  std::string flush_name;
  const int flush_rc = SyncPending(a, &flush_name);
  a.index.reset();
  E().current = saved;
  if (a.filter_expr != nullptr && E().expr.release != nullptr) E().expr.release(a.filter_expr);
  int rc = 0;
  if (t.state == TableState::kChanged || t.state == TableState::kAppended) rc = RewriteHeader(t);
  if (rc == 0) rc = platform::DrainWriteBehind(t.file.get());
  const std::string memo_name = t.memo ? t.memo->file_name : std::string();
  int memo_rc = CloseMemoFile(t);
  t.file.reset();
  std::string name = t.file_name;
  a = WorkArea{};
  // Errors are recorded once the slot is empty, so that a report that
  // raises never leaves a half-closed work area behind.
  if (rc != 0) {
    RecordError(static_cast<uint16_t>(rc), "File:  " + name + " [CloseDbf(" + name + ")]");
  } else if (flush_rc != 0) {
    RecordError(static_cast<uint16_t>(flush_rc), "File:  " + flush_name + " [CloseDbf(" + name + ")]");
  } else if (memo_rc != 0) {
    RecordError(static_cast<uint16_t>(memo_rc), memo_name + " [CloseMemofile]");
  }
}

}  // namespace internal

using namespace internal;

namespace internal {

int RewriteHeader(Table& t) {
  platform::CalendarDate today = platform::CurrentEnv()->Today();
  bool shared = !t.exclusive && CurrentLockSettings().network_locking;
  // The end marker goes where the last whole record ends.  Another
  // workstation may be appending at that very place, and may be writing a
  // newer count into the header, so a shared table takes the append lock for
  // the moment of counting and writing.
  bool have_append_lock = false;
  if (shared && !t.read_only) {
    for (int i = 0; i < 200 && !have_append_lock; ++i) {
      have_append_lock = t.file->LockRange(kAppendLockOffset, 1) == 0;
      if (!have_append_lock) platform::CurrentEnv()->SleepMs(5);
    }
  }
  RefreshCount(t);
  int rc = 0;
  if (t.IsLevel2()) {
    StampProlog(t.header, t.rec_count, today);
    rc = t.file->WriteAt(0, t.header, 8);
  } else {
    size_t got = 0;
    uint8_t keep[12];
    if (t.file->ReadAt(16, keep, sizeof keep, &got) == 0 && got == sizeof keep) std::memcpy(t.header + 16, keep, 12);
    StampProlog(t.header, t.rec_count, today);
    rc = t.file->WriteAt(0, t.header, kDbfPrologSize);
  }
  if (rc == 0 && t.state == TableState::kAppended && (!shared || have_append_lock)) {
    uint64_t end = t.header_length + static_cast<uint64_t>(t.rec_count) * t.record_length;
    uint64_t size = 0;
    // Never overwrite the start of a record another writer left behind.
    if (t.file->Size(&size) == 0 && size <= end + 1) {
      const uint8_t eof_mark = kEndOfRecords;
      rc = t.file->WriteAt(end, &eof_mark, 1);
    }
  }
  if (have_append_lock) t.file->UnlockRange(kAppendLockOffset, 1);
  if (rc == 0) {
    t.state = TableState::kOpen;
    t.count_behind = false;
  }
  return rc;
}

}  // namespace internal

bool Select(int n) {
  if (n == 0) {
    for (int i = 1; i <= kCallerWorkAreas; ++i) {
      if (!E().areas[i].table) {
        E().current = i;
        return true;
      }
    }
    RecordError(220, "No free workarea available [Select(0)]");
    return false;
  }
  if (n < 1 || n > kWorkAreas) {
    RecordError(220, "Invalid workarea selected = [Select(" + std::to_string(n) + ")]");
    return false;
  }
  E().current = n;
  return true;
}

int SelectedArea() { return E().current; }
bool AreaInUse(int n) { return n >= 1 && n <= kWorkAreas && E().areas[n].table != nullptr; }

std::string Alias(int n) {
  if (n == 0) n = E().current;
  if (!AreaInUse(n)) return {};
  return E().areas[n].alias;
}

int AreaOfAlias(const std::string& alias) {
  std::string up = platform::AnsiUpper(alias);
  for (int i = 1; i <= kWorkAreas; ++i) {
    if (E().areas[i].table && E().areas[i].alias == up) return i;
  }
  return 0;
}

bool USE(const std::string& command, uint8_t* buffer, size_t size, const UseOptions& options) {
  ClearError();
  CloseArea(E().current);
  if (Trim(command).empty()) return true;
  if ((buffer == nullptr) != (size == 0)) {
    RecordError(220, "Buffer is NIL or size is zero, attempting to open " + command + " [USE]");
    return false;
  }
  std::string file, alias;
  bool exclusive = false;
  ParseUseCommand(command, &file, &exclusive, &alias);
  file = WithDefaultExtension(file, "dbf");
  if (alias.empty()) alias = DefaultAlias(file);
  alias = platform::AnsiUpper(alias.substr(0, 64));

  auto t = std::make_unique<Table>();
  t->file_name = file;
  t->exclusive = exclusive || !CurrentLockSettings().network_locking;
  t->read_only = options.read_only;
  t->translate_oem = options.translate_oem;
  int rc = platform::CurrentEnv()->OpenFile(
      file, options.read_only ? platform::Access::kReadOnly : platform::Access::kReadWrite,
      t->exclusive ? platform::Share::kExclusive : platform::Share::kDenyNone, platform::Disposition::kOpenExisting,
      &t->file);
  if (rc != 0) return Fail(rc, "Failure to open " + file + " [USE/OpenDbf]", nullptr);
  HoldWritesWhenExclusive(*t, &t->file, platform::WriteBehindFile::kAppendWaiting);
  if (!ReadHeader(*t, file)) return false;
  // Byte 29 is read, never rewritten: a table another program marked as
  // Windows ANSI already holds the text the engine keeps in memory.
  // (A level-2 header has no such byte: its descriptors start at 8.)
  t->code_page = t->IsLevel2() ? platform::CodePage::k437 : platform::CodePageOfLanguageDriver(t->header[29]);
  if (t->code_page != platform::CodePage::k437) t->translate_oem = false;
  // An exclusive open keeps its own count from here on: records a writer
  // left behind an old header count must be counted, or the first append
  // would be written over them.
  if (options.auto_fix_rec_count || t->exclusive) {
    bool excl = t->exclusive;
    t->exclusive = false;
    RefreshCount(*t);
    t->exclusive = excl;
  }
  t->record.assign(t->record_length, ' ');
  t->state = TableState::kOpen;
  t->recno = t->rec_count == 0 ? 0 : 1;
  t->bof = t->eof = t->rec_count == 0;

  WorkArea& a = Cur();
  size_t rec_size = 1;
  for (const FieldDef& f : t->fields) rec_size += f.buf_size;
  if (buffer != nullptr && size != rec_size) {
    RecordError(266, "Database record/buffer size mismatch: " + command + " [USE()]\r\nRecord Size=" +
                         std::to_string(rec_size) + ", Buffer Size=" + std::to_string(size));
    return false;
  }
  if (AreaOfAlias(alias) != 0) {
    RecordError(220, "Alias name \"" + alias + "\" already in use. [USE]");
    return false;
  }
  if (buffer == nullptr) {
    a.own_buffer.assign(rec_size, 0);
    buffer = a.own_buffer.data();
  }
  a.buf = buffer;
  a.buf_size = rec_size;
  a.swap.assign(rec_size, 0);
  a.alias = alias;
  a.table = std::move(t);
  if (a.table->rec_count > 0) {
    GoTop();
  } else {
    ClearBuffers(a);
    a.table->bof = a.table->eof = true;
  }
  if (a.table && a.table->has_memo && !OpenMemoFor(*a.table)) {
    uint16_t code = ErrorCode();
    a = WorkArea{};
    RecordError(code ? code : 2, "Problem opening memo file [USE(" + command + ")]");
    return false;
  }
  return ErrorCode() == 0;
}

void CloseAll() {
  for (int i = 1; i <= kCallerWorkAreas; ++i) CloseArea(i);
  E().current = 1;
}

void ShutdownEngine() {
  for (int i = 1; i <= kWorkAreas; ++i) CloseArea(i);
  E().current = 1;
  E().new_version = 0x8B;
}

void internal::WorkAreas::BeforeReset() {
  // Every area is closed even when one fails; the first failure is raised
  // after the last.
  std::exception_ptr failure;
  for (int i = 1; i <= kWorkAreas; ++i) {
    try {
      CloseArea(i);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

Table* CurrentTable() { return Cur().table.get(); }
Table* TableIn(int n) { return AreaInUse(n) ? E().areas[n].table.get() : nullptr; }
uint8_t* FieldBuffer(int n) {
  if (n == 0) n = E().current;
  return AreaInUse(n) ? E().areas[n].buf : nullptr;
}
void AttachIndex(int n, std::unique_ptr<AreaIndex> index) {
  if (n == 0) n = E().current;
  if (AreaInUse(n)) E().areas[n].index = std::move(index);
}
AreaIndex* IndexOf(int n) {
  if (n == 0) n = E().current;
  return AreaInUse(n) ? E().areas[n].index.get() : nullptr;
}

void InstallExprHooks(const ExprHooks& hooks) { E().expr = hooks; }
const ExprHooks& CurrentExprHooks() { return E().expr; }

void SetNewTableVersion(uint8_t version) { E().new_version = version; }
uint8_t NewTableVersion() { return E().new_version; }

}  // namespace mw::dbf
