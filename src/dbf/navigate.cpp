// Positioning: GO, GoTop, GoBottom, SKIP, visibility, LOCATE.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "dbf/datetext.h"
#include "dbf/error.h"
#include "dbf/recordcodec.h"
#include "dbf/workarea.h"
#include "platform/block_reader.h"
#include "platform/codepage.h"

namespace mw::dbf {
using namespace internal;

namespace internal {

bool ReadRecord(WorkArea& a, uint32_t n, bool deferred) {
  Table& t = *a.table;
  // A key order can name a record another workstation appended after our
  // last look at the file size: look again before refusing it.
  if (n > t.rec_count) RefreshCount(t);
  if (n < 1 || n > t.rec_count) {
    RecordError(212, "Invalid record number = " + std::to_string(n) + " (" + t.file_name + ")  [GetDbfRecord]");
    return false;
  }
  size_t got = 0;
  int rc = t.file->ReadAt(t.RecordOffset(n), t.record.data(), t.record_length, &got);
  if (rc != 0 || got < t.record_length) {
    // A record left half decoded cannot be finished from bytes the failed
    // read has overwritten: the buffers go blank instead.
    if (a.decode_pending) ClearBuffers(a);
    RecordError(rc != 0 ? static_cast<uint16_t>(rc) : 213, "File:  " + t.file_name + "  [GetDbfRecord]");
    return false;
  }
  AcceptRecord(a, n, deferred);
  return true;
}

void AcceptDeferred(WorkArea& a, uint32_t n, const char* bytes) {
  Table& t = *a.table;
  t.recno = n;
  t.bof = t.eof = false;
  a.decode_pending = true;
  a.pending_bytes = bytes;
  if (a.field_stamps.size() != t.fields.size() || ++a.decode_stamp == 0) {
    a.field_stamps.assign(t.fields.size(), 0);
    a.decode_stamp = 1;
  }
  // The deletion flag is all a test may read without asking.
  t.record[0] = bytes[0];
  a.buf[0] = bytes[0] == '*' ? 1 : 0;
}

void AcceptRecord(WorkArea& a, uint32_t n, bool deferred) {
  Table& t = *a.table;
  if (deferred) return AcceptDeferred(a, n, t.record.data());
  t.recno = n;
  t.bof = t.eof = false;
  a.decode_pending = false;
  if (t.translate_oem) platform::OemToAnsi(t.record.data() + 1, t.record_length - 1);
  DecodeRecord(t, a.buf);
}

void ReadyField(WorkArea& a, size_t i) {
  if (!a.decode_pending || i >= a.field_stamps.size() || a.field_stamps[i] == a.decode_stamp) return;
  const Table& t = *a.table;
  const FieldDef& f = t.fields[i];
  a.field_stamps[i] = a.decode_stamp;
  const char* src = a.pending_bytes + f.offset;
  if (!t.translate_oem) return DecodeField(f, src, a.buf);
  // The bytes stay as read until FinishDecode translates all of them.
  // memmove: g++ expands a memcpy of unknown size inline into a slow string move.
  if (f.type == 'C') {
    uint8_t* dst = a.buf + f.buf_offset;
    dst[0] = f.length;
    std::memmove(dst + 1, src, f.length);
    platform::OemToAnsi(reinterpret_cast<char*>(dst + 1), f.length);
    return;
  }
  char text[256];
  std::memmove(text, src, f.length);
  platform::OemToAnsi(text, f.length);
  DecodeField(f, text, a.buf);
}

void FinishDecode(WorkArea& a) {
  if (!a.decode_pending) return;
  a.decode_pending = false;
  Table& t = *a.table;
  if (a.pending_bytes != t.record.data()) std::memmove(t.record.data(), a.pending_bytes, t.record_length);
  if (t.translate_oem) platform::OemToAnsi(t.record.data() + 1, t.record_length - 1);
  // A field decoded on demand keeps what the filter may have put there.
  for (size_t i = 0; i < t.fields.size(); ++i) {
    if (a.field_stamps[i] != a.decode_stamp) DecodeField(t.fields[i], t.record.data() + t.fields[i].offset, a.buf);
  }
}

bool Visible(WorkArea& a, int slot) {
  if (a.hide_deleted && a.table->record[0] == '*') return false;
  if (a.filter_cb != nullptr) {
    int saved = E().current;
    E().current = slot;
    bool pass = a.filter_cb(a.filter_ctx, slot);
    E().current = saved;
    return pass;
  }
  if (a.filter_expr != nullptr && E().expr.evaluate_logical != nullptr) {
    int saved = E().current;
    E().current = slot;
    bool pass = E().expr.evaluate_logical(a.filter_expr);
    E().current = saved;
    return pass;
  }
  return true;
}

}  // namespace internal

namespace {

bool Hinted(const WorkArea& a) { return a.skip_hint != nullptr; }
bool Ordered(WorkArea& a) { return !Hinted(a) && a.index && a.index->HasOrder(); }

// The nearest record the hint allows from n on (or back), 0 when none.
uint32_t Hint(WorkArea& a, int64_t n, bool forward) {
  const uint32_t count = a.table->rec_count;
  if (n < 1 || n > count) return 0;
  return a.skip_hint(a.skip_ctx, static_cast<uint32_t>(n), forward, count);
}

// A movement in key order runs inside the index's read bracket.
class OrderedMove {
 public:
  explicit OrderedMove(WorkArea& a) : index_(Ordered(a) ? a.index.get() : nullptr) {
    if (index_ != nullptr) index_->EnterRead();
  }
  ~OrderedMove() {
    if (index_ == nullptr) return;
    try {
      index_->LeaveRead();
    } catch (...) {
      // Recorded by the index engine; the movement itself is over.
    }
  }
  OrderedMove(const OrderedMove&) = delete;
  OrderedMove& operator=(const OrderedMove&) = delete;

 private:
  AreaIndex* index_;
};

uint32_t First(WorkArea& a) {
  if (Hinted(a)) return Hint(a, 1, true);
  return Ordered(a) ? a.index->FirstInOrder() : (a.table->rec_count ? 1 : 0);
}
uint32_t Last(WorkArea& a) {
  if (Hinted(a)) return Hint(a, a.table->rec_count, false);
  return Ordered(a) ? a.index->LastInOrder() : a.table->rec_count;
}

uint32_t Next(WorkArea& a) {
  if (Ordered(a)) return a.index->NextInOrder();
  if (Hinted(a)) {
    // A jump may pass the last record we know of: look at the file first.
    RefreshCount(*a.table);
    return Hint(a, a.table->recno + 1, true);
  }
  int64_t n = a.table->recno + 1;
  return n <= a.table->rec_count ? static_cast<uint32_t>(n) : 0;
}

uint32_t Prior(WorkArea& a) {
  if (Ordered(a)) return a.index->PriorInOrder();
  int64_t n = std::min<int64_t>(a.table->recno, static_cast<int64_t>(a.table->rec_count) + 1) - 1;
  if (Hinted(a)) return Hint(a, n, false);
  return n >= 1 ? static_cast<uint32_t>(n) : 0;
}

// The record count only grows while tables are open (nothing in this system
// packs or zaps a shared table), so the file size can change a forward step
// only at or past the last record we know of, or when an index order names
// the next record: elsewhere the next record is known to exist and the look
// at the file size (one system call per record) is saved.
void RefreshCountForStep(WorkArea& a) {
  Table& t = *a.table;
  if (Ordered(a) || t.rec_count == 0 || t.recno >= static_cast<int64_t>(t.rec_count)) RefreshCount(t);
}

// A forward walk in record order that has passed over a hidden record
// (filtered out or deleted) reads the records after it a block at a time
// instead of one read each: the block holds the same bytes other
// workstations wrote, read a moment earlier than a record-by-record walk
// would.  Blocks start small and grow, so a walk that stops soon reads
// little ahead; the block lasts only as long as one movement, and never
// reaches past the record count last looked at (later records are read
// one by one after a fresh look).  Our own writes cannot land in it: a
// filter that writes can only change the record it is given.
//
// Where the filter asks for the fields it reads (filter_fields_on_demand),
// each record is tested with just those decoded; the one the walk stops on
// is decoded in full before anyone else sees it, however the walk ends.
class ScanAhead {
 public:
  explicit ScanAhead(WorkArea& a)
      : a_(a),
        on_(!Ordered(a) && !Hinted(a)),
        deferred_(a.filter_fields_on_demand && (a.filter_cb != nullptr || a.filter_expr != nullptr)) {
    // A walk of many steps (a count, a list) that passed hidden records
    // goes on where its last step stopped: it reads ahead at once, in
    // blocks that go on growing instead of starting small again.
    if (a.scan_next != 0 && a.table->recno == a.scan_stop && a.scan_stop > 0) {
      next_ = a.scan_next;
      passed_ = true;
    }
  }
  ~ScanAhead() {
    if (!a_.table) return;
    FinishDecode(a_);
    a_.scan_stop = a_.table->recno;
    a_.scan_next = on_ && passed_ ? next_ : 0;
  }
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  bool Read(uint32_t n, bool forward) {
    if (!forward || !on_ || !passed_) return ReadRecord(a_, n, deferred_);
    Table& t = *a_.table;
    if (n < first_ || n >= first_ + count_) {
      if (!Fill(n)) return ReadRecord(a_, n, deferred_);
    }
    const char* bytes = a_.scan_block.data() + static_cast<size_t>(n - first_) * t.record_length;
    if (deferred_) {
      AcceptDeferred(a_, n, bytes);  // decoded straight from the block
    } else {
      std::memcpy(t.record.data(), bytes, t.record_length);
      AcceptRecord(a_, n);
    }
    return true;
  }
  // Whether the record just read is shown; if so it is decoded in full.
  bool Shown(int slot) {
    if (!Visible(a_, slot)) {
      passed_ = true;  // the walk goes on past it
      return false;
    }
    FinishDecode(a_);
    return true;
  }

 private:
  static constexpr size_t kMaxBlock = 64 * 1024;
  static constexpr uint32_t kFirstBlock = 8;  // records

  bool Fill(uint32_t n) {
    Table& t = *a_.table;
    count_ = 0;
    // A record under test still in the old block keeps its bytes.
    if (a_.decode_pending && a_.pending_bytes != t.record.data()) {
      std::memmove(t.record.data(), a_.pending_bytes, t.record_length);
      a_.pending_bytes = t.record.data();
    }
    if (n < 1 || n > t.rec_count || t.record_length == 0) return false;
    const uint32_t most = static_cast<uint32_t>(std::max<size_t>(1, kMaxBlock / t.record_length));
    const uint32_t want = std::min({next_, most, t.rec_count - n + 1});
    if (want < 2) return false;
    next_ = std::min(most, next_ * 2);
    // The buffer is kept between movements; what it holds is not.
    std::vector<char>& block = a_.scan_block;
    if (block.size() < static_cast<size_t>(want) * t.record_length) block.resize(static_cast<size_t>(want) * t.record_length);
    size_t got = 0;
    // A failed or short read leaves the record to the one-by-one read,
    // which reports it as it always has.
    if (t.file->ReadAt(t.RecordOffset(n), block.data(), static_cast<size_t>(want) * t.record_length, &got) != 0) {
      return false;
    }
    first_ = n;
    count_ = static_cast<uint32_t>(std::min<size_t>(got / t.record_length, want));
    return count_ > 0;
  }

  WorkArea& a_;
  const bool on_;
  const bool deferred_;
  bool passed_ = false;
  uint32_t first_ = 0;
  uint32_t count_ = 0;
  uint32_t next_ = kFirstBlock;
};

// Moves from record n onwards (forward or backward) to the first visible
// record; 0 when it ran off the end.
uint32_t SettleOnVisible(WorkArea& a, uint32_t n, bool forward) {
  int slot = CurNo();
  ScanAhead ahead(a);
  while (n != 0) {
    if (!ahead.Read(n, forward)) return 0;
    if (ahead.Shown(slot)) return n;
    if (forward) RefreshCountForStep(a);
    n = forward ? Next(a) : Prior(a);
  }
  return 0;
}

void EndOfFileBoth(WorkArea& a) {
  PlaceAtEof(a);
  a.table->bof = true;
  if (a.table->rec_count == 0) a.table->recno = 0;  // an empty table has no record number
}

std::string ValueTextFor(const FieldDef& f, const std::string& value) {
  switch (f.type) {
    case 'D': return DateToStored(value);
    case 'N':
    case 'F': return FormatNumber(ParseNumber(value.data(), value.size()), f.length, f.decimals);
    case 'L': {
      char c = value.empty() ? 'F' : value[0];
      return (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1') ? "T" : "F";
    }
    default: return value;
  }
}

bool LocateMatches(WorkArea& a, const LocateState& s) {
  const FieldDef& f = a.table->fields[static_cast<size_t>(s.field - 1)];
  std::string text;
  if (f.type == 'M') {
    text = ReadMemoText(a, f);
  } else {
    text.assign(a.table->record.data() + f.offset, f.length);
  }
  if (s.nocase) text = platform::AnsiUpper(text);
  if (f.type == 'M') {
    // A memo matches when one of its lines holds the search text.
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      if (std::string_view(text).substr(start, end - start).find(s.text) != std::string_view::npos) return true;
      start = end + 1;
    }
    return false;
  }
  if (s.contained) return text.find(s.text) != std::string::npos;
  if (!s.exact && text.size() > s.text.size()) text.resize(s.text.size());
  return text == s.text;
}

bool LocateFrom(WorkArea& a, uint32_t start) {
  const LocateState& s = a.locate;
  int slot = CurNo();
  for (uint32_t n = start; n >= 1 && n <= a.table->rec_count; ++n) {
    if (!ReadRecord(a, n)) return false;
    if (LocateMatches(a, s) && Visible(a, slot)) return true;
  }
  // No match: the work area stands at end of file.
  RefreshCount(*a.table);
  PlaceAtEof(a);
  return false;
}

// A count passes every record from the first on: it reads them in blocks
// this large from the start, as nothing it reads goes to waste.
constexpr size_t kCountBlock = 256 * 1024;

// A count that stops early (a filter that throws, a read that fails) leaves
// the record under test decoded in full, as a walk does.
class FinishOnExit {
 public:
  explicit FinishOnExit(WorkArea& a) : a_(a) {}
  ~FinishOnExit() {
    if (a_.table) FinishDecode(a_);
  }
  FinishOnExit(const FinishOnExit&) = delete;
  FinishOnExit& operator=(const FinishOnExit&) = delete;

 private:
  WorkArea& a_;
};

// The walk's own count: in key order, or narrowed by a hint.
uint32_t CountByWalking(Table& t, int64_t mark, uint32_t* position) {
  uint32_t count = 0;
  for (GoTop(); !t.eof; SKIP(1)) {
    ++count;
    if (position != nullptr && mark > 0 && t.recno == mark) *position = count;
  }
  return count;
}

}  // namespace

uint32_t CountVisible(int64_t mark, uint32_t* position) {
  if (position != nullptr) *position = 0;
  Table* t = Need("CountVisible");
  if (t == nullptr) return 0;
  WorkArea& a = Cur();
  if (Ordered(a) || Hinted(a) || a.hook || t->record_length == 0) return CountByWalking(*t, mark, position);
  RefreshCount(*t);
  if (t->rec_count == 0) return CountByWalking(*t, mark, position);
  // The records are tested where they lie in the block; only a filter that
  // cannot ask for its fields gets each one decoded in full first.
  const int slot = CurNo();
  const bool filtered = a.filter_cb != nullptr || (a.filter_expr != nullptr && E().expr.evaluate_logical != nullptr);
  const bool deferred = filtered && a.filter_fields_on_demand;
  const size_t length = t->record_length;
  const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, kCountBlock / length));
  a.scan_next = 0;
  FinishOnExit finish(a);
  uint32_t count = 0;
  // Whether record n, just made the one under test, is shown.
  const auto test = [&](uint32_t n) {
    if (filtered && !Visible(a, slot)) return;
    ++count;
    if (position != nullptr && static_cast<int64_t>(n) == mark) *position = count;
  };
  uint32_t n = 1;
  for (;;) {
    if (n <= t->rec_count) {
      // The stretch the reader reads; a filter may look at the count meanwhile.
      const uint32_t last = t->rec_count;
      platform::BlockReader reader(*t->file, t->RecordOffset(n), static_cast<uint64_t>(last - n + 1) * length,
                                   static_cast<size_t>(per_block) * length, 1, &E().count_blocks);
      for (;;) {
        // The record under test lies in the block the reader takes back.
        FinishDecode(a);
        const char* bytes = nullptr;
        size_t got = 0;
        int rc = 0;
        if (!reader.Next(&bytes, &got, &rc)) break;
        const uint32_t want = std::min(per_block, last - n + 1);
        const uint32_t whole = rc == 0 ? static_cast<uint32_t>(std::min<size_t>(got / length, want)) : 0;
        for (uint32_t i = 0; i < whole; ++i, ++n, bytes += length) {
          if (a.hide_deleted && bytes[0] == '*') continue;
          if (filtered && deferred) {
            AcceptDeferred(a, n, bytes);
          } else if (filtered) {
            std::memcpy(t->record.data(), bytes, length);
            AcceptRecord(a, n);
          }
          test(n);
        }
        if (whole < want) break;
      }
    }
    // What a block did not bring (a failed or short read) is read record by
    // record, which reports a failure as a walk does.
    for (; n <= t->rec_count; ++n) {
      if (!ReadRecord(a, n, deferred)) return count;
      if (!a.hide_deleted || t->record[0] != '*') test(n);
    }
    // Records another workstation appended meanwhile are counted as a walk
    // would count them.
    RefreshCount(*t);
    if (n > t->rec_count) break;
  }
  PlaceAtEof(a);
  t->bof = count == 0;
  return count;
}

void GoTop() {
  Table* t = Need("GoTop");
  if (t == nullptr) return;
  // Another workstation may have added the first records since we looked.
  RefreshCount(*t);
  if (t->rec_count == 0) return;
  WorkArea& a = Cur();
  {
    OrderedMove move(a);
    if (SettleOnVisible(a, First(a), true) == 0 && (ErrorCode() == 0 || Ordered(a))) EndOfFileBoth(a);
  }
  CallHook(a, CurNo());
}

void GoBottom() {
  Table* t = Need("GoBottom");
  if (t == nullptr) return;
  RefreshCount(*t);
  if (t->rec_count == 0) return;
  WorkArea& a = Cur();
  {
    OrderedMove move(a);
    if (SettleOnVisible(a, Last(a), false) == 0 && (ErrorCode() == 0 || Ordered(a))) EndOfFileBoth(a);
  }
  CallHook(a, CurNo());
}

bool GO(int64_t n) {
  Table* t = Need("GO");
  if (t == nullptr) return false;
  WorkArea& a = Cur();
  if (n > t->rec_count) RefreshCount(*t);
  std::string msg = "Invalid record number = " + std::to_string(n) + " Database \"" + t->file_name + "\" [GO]";
  if (t->rec_count == 0) {
    EndOfFileBoth(a);
    RecordError(212, msg);
    return false;
  }
  if (n >= 1 && n <= t->rec_count) {
    bool ok = ReadRecord(a, static_cast<uint32_t>(n));
    CallHook(a, CurNo());
    return ok;
  }
  PlaceAtEof(a);
  RecordError(212, msg);
  return false;
}

void SKIP(int64_t n) {
  Table* t = Need("SKIP");
  if (t == nullptr) return;
  WorkArea& a = Cur();
  if (n == 0) {
    RefreshRecord();
    return;
  }
  if (n > 0 && t->eof && t->rec_count > 0) {
    RecordError(212, "Database \"" + t->file_name + "\" is past EOF. [SKIP]");
    return;
  }
  RefreshCountForStep(a);
  if (t->rec_count == 0) {
    EndOfFileBoth(a);
    RecordError(212, "Database \"" + t->file_name + "\" is empty. [SKIP]");
    return;
  }
  if (n < 0 && t->bof) return;
  OrderedMove move(a);
  bool forward = n > 0;
  int64_t left = forward ? n : -n;
  int slot = CurNo();
  if (!forward && t->eof) {
    // From end of file the step back lands on the last record.
    uint32_t last = Last(a);
    if (last == 0 || !ReadRecord(a, last)) return;
    if (Visible(a, slot)) --left;
  }
  // The first step follows the look at the file size just taken.
  bool first = true;
  ScanAhead ahead(a);
  while (left > 0) {
    if (forward && !first) RefreshCountForStep(a);
    first = false;
    uint32_t next = forward ? Next(a) : Prior(a);
    if (next == 0) {
      if (forward) {
        PlaceAtEof(a);
      } else {
        GoTop();
        if (Cur().table) Cur().table->bof = true;
      }
      CallHook(a, slot);
      return;
    }
    if (!ahead.Read(next, forward)) return;
    if (ahead.Shown(slot)) --left;
  }
  CallHook(a, slot);
}

void RefreshRecord() {
  Table* t = CurrentTable();
  if (t == nullptr) return;
  WorkArea& a = Cur();
  if (t->eof || t->rec_count == 0 || t->recno < 1) {
    ClearBuffers(a);
    return;
  }
  bool bof = t->bof;
  ReadRecord(a, static_cast<uint32_t>(t->recno));
  t->bof = bof;
}

bool dEOF() {
  Table* t = Need("dEOF");
  return t == nullptr || t->eof;
}

bool dBOF() {
  Table* t = Need("dBOF");
  return t == nullptr || t->bof;
}

int64_t RecNo() {
  Table* t = Need("RecNo");
  return t == nullptr ? 0 : t->recno;
}

uint32_t RecCount() {
  Table* t = Need("RecCount");
  if (t == nullptr) return 0;
  RefreshCount(*t);
  return t->rec_count;
}

size_t RecSize() {
  Table* t = Need("RecSize");
  return t == nullptr ? 0 : Cur().buf_size;
}

bool SetIgnoreDel(bool on) {
  Table* t = Need("SetIgnoreDel");
  if (t == nullptr) return false;
  bool prev = Cur().hide_deleted;
  Cur().hide_deleted = on;
  RefreshRecord();
  return prev;
}

void Set_Filter_ToCB(FilterCallback callback, void* context) { Set_Filter_ToCB(callback, context, false); }

void Set_Filter_ToCB(FilterCallback callback, void* context, bool fields_on_demand) {
  if (Need("Set_Filter_ToCB") == nullptr) return;
  WorkArea& a = Cur();
  FinishDecode(a);
  if (a.filter_expr != nullptr && E().expr.release != nullptr) E().expr.release(a.filter_expr);
  a.filter_expr = nullptr;
  a.filter_cb = callback;
  a.filter_ctx = context;
  a.filter_fields_on_demand = fields_on_demand;
}

void FieldForFilter(int area, int i) {
  if (area < 1 || area > kWorkAreas || i < 1) return;
  WorkArea& a = E().areas[area];
  if (a.table) ReadyField(a, static_cast<size_t>(i - 1));
}

const char* StoredFieldForFilter(int area, int i, bool* translate) {
  if (area < 1 || area > kWorkAreas || i < 1) return nullptr;
  const WorkArea& a = E().areas[area];
  const size_t f = static_cast<size_t>(i - 1);
  if (!a.table || !a.decode_pending || f >= a.field_stamps.size() || a.field_stamps[f] == a.decode_stamp ||
      a.table->fields[f].type != 'C') {
    return nullptr;
  }
  *translate = a.table->translate_oem;
  return a.pending_bytes + a.table->fields[f].offset;
}

bool Set_Filter_To(const std::string& expression) {
  if (Need("Set_Filter_To") == nullptr) return false;
  WorkArea& a = Cur();
  if (a.filter_expr != nullptr && E().expr.release != nullptr) E().expr.release(a.filter_expr);
  FinishDecode(a);
  a.filter_expr = nullptr;
  a.filter_cb = nullptr;
  // An expression reads fields through its references, which decode them.
  a.filter_fields_on_demand = true;
  if (Trim(expression).empty()) return true;
  if (E().expr.compile == nullptr) {
    RecordError(220, "No expression support installed [Set_Filter_To]");
    return false;
  }
  a.filter_expr = E().expr.compile(expression);
  return a.filter_expr != nullptr;
}

void Set_Skip_Hint(SkipHint hint, void* context) {
  if (Need("Set_Skip_Hint") == nullptr) return;
  Cur().skip_hint = hint;
  Cur().skip_ctx = hint != nullptr ? context : nullptr;
}

bool RecordVisible() {
  Table* t = CurrentTable();
  if (t == nullptr || t->eof) return false;
  return Visible(Cur(), CurNo());
}

void SetRecordChangeHook(RecordChangeHook hook) {
  if (Need("SetRecordChangeHook") == nullptr) return;
  Cur().hook = std::move(hook);
}

bool LOCATE(const std::string& field, const std::string& value, const std::string& options) {
  Table* t = Need("LOCATE");
  if (t == nullptr) return false;
  WorkArea& a = Cur();
  LocateState s;
  std::string name = " " + platform::AnsiUpper(field) + " " + platform::AnsiUpper(options) + " ";
  auto take = [&name](const char* kw) {
    std::string k = std::string(" ") + kw + " ";
    size_t at = name.find(k);
    if (at == std::string::npos) return false;
    name.erase(at, k.size() - 1);
    return true;
  };
  s.nocase = take("NOCASE");
  s.exact = take("EXACT");
  s.contained = take("CONTAINED");
  name = Trim(name);
  if (name.empty()) {
    RecordError(220, "No field name specified [Locate/Count/Sum]");
    return false;
  }
  s.field = FieldNo(name);
  if (s.field == 0) {
    RecordError(220, "Unrecognized field name [Locate/Count/Sum(" + name + ")]");
    return false;
  }
  const FieldDef& f = t->fields[static_cast<size_t>(s.field - 1)];
  s.text = ValueTextFor(f, value);
  if (!s.exact) s.text.erase(s.text.find_last_not_of(' ') + 1);
  // An exact search compares whole values: a shorter value stands for itself
  // padded with blanks, as the field stores it.
  if (s.exact && f.type == 'C' && s.text.size() < f.length) s.text.resize(f.length, ' ');
  if (s.nocase) s.text = platform::AnsiUpper(s.text);
  s.active = true;
  a.locate = s;
  RefreshCount(*t);
  bool found = LocateFrom(a, 1);
  CallHook(a, CurNo());
  return found;
}

bool Continue() {
  Table* t = Need("Continue");
  if (t == nullptr) return false;
  WorkArea& a = Cur();
  if (!a.locate.active) {
    RecordError(220, "Call to CONTINUE not preceeded by call to LOCATE. [Continue]");
    return false;
  }
  RefreshCount(*t);
  bool found = t->eof ? false : LocateFrom(a, static_cast<uint32_t>(t->recno) + 1);
  CallHook(a, CurNo());
  return found;
}

}  // namespace mw::dbf
