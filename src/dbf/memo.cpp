#include "dbf/memo.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/recordcodec.h"
#include "dbf/workarea.h"
#include "platform/codepage.h"
#include "platform/coding.h"

namespace mw::dbf {
using namespace internal;

namespace {

using platform::Le32;
using platform::Be32;
using platform::PutLe32;
using platform::PutBe32;

// A dBASE IV group starts FF FF 08 00, then its length including these 8 bytes.
constexpr uint8_t kGroupSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint32_t kFoxTextRecord = 1;
constexpr uint32_t kUnknownNextBlock = 0x7FFFFFFF;
constexpr int kFreeChainSteps = 100;
// Block numbers must fit the 10-character memo field, sign included.
constexpr uint64_t kMaxBlock = 999999999;
// The stored length of a group is 32-bit and counts the 8 header bytes.
constexpr int64_t kMaxText = 0xFFFFFFFFLL - 8;
constexpr unsigned kMemoLockPauseMs = 1;

bool IsGroupSignature(const uint8_t* p) { return std::memcmp(p, kGroupSignature, 4) == 0; }

// Memo text is translated only when its first piece looks like text, so
// that binary contents pass unchanged.
bool LooksLikeText(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(p[i]);
    if (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x0F || c == 0x14 || c == 0x15) continue;
    return false;
  }
  return true;
}

// The work area a stream is opened on; nullptr after recording 215.
WorkArea* AreaFor(int slot, const char* operation) {
  if (slot == 0 || slot == CurNo()) return Need(operation) != nullptr ? &Cur() : nullptr;
  if (AreaInUse(slot)) return &E().areas[slot];
  RecordError(215, std::string("No database in use [") + operation + "]  WorkArea = " + std::to_string(slot));
  return nullptr;
}

std::string ReadAll(TTzBlobStream& s) {
  std::string text, piece(static_cast<size_t>(kMemoPiece), '\0');
  for (;;) {
    int64_t n = s.Read(piece.data(), kMemoPiece);
    if (n <= 0) break;
    text.append(piece, 0, static_cast<size_t>(n));
  }
  return text;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

}  // namespace

uint8_t MemoTypeOf(uint8_t v) {
  return (v == 0x83 || v == 0x8B || v == 0x8C || v == 0xF5) ? v : 0x8B;
}

std::string MemoFileName(const std::string& table_file, uint8_t table_version) {
  const bool fpt = MemoTypeOf(table_version) == 0xF5;
  size_t slash = table_file.find_last_of('/');
  size_t dot = table_file.find_last_of('.');
  std::string stem = table_file;
  bool lower = false;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    lower = dot + 1 < table_file.size() && table_file[dot + 1] >= 'a' && table_file[dot + 1] <= 'z';
    stem = table_file.substr(0, dot);
  }
  std::string ext = fpt ? "FPT" : "DBT";
  if (lower) ext = fpt ? "fpt" : "dbt";
  return stem + "." + ext;
}

int CreateMemoFile(const std::string& path, uint8_t table_version) {
  const uint8_t type = MemoTypeOf(table_version);
  std::vector<uint8_t> header;
  if (type == 0x83) {
    header.assign(513, 0);
    header[0] = 1;
    header[512] = 0x1A;
  } else if (type == 0xF5) {
    header.assign(512, 0);
    const uint32_t next = 511 / 512 + 1;
    header[3] = static_cast<uint8_t>(next);
    header[6] = 0x02;  // 512, big-endian
    header[7] = 0x00;
  } else {
    header.assign(24, 0);
    header[0] = 1;
    std::string base = BaseName(path).substr(0, 8);
    std::memcpy(header.data() + 8, base.data(), base.size());
    header[18] = 0x02;
    header[19] = 0x01;
    header[20] = 0x00;  // 512, little-endian
    header[21] = 0x02;
  }
  std::unique_ptr<platform::File> f;
  int rc = platform::CurrentEnv()->OpenFile(path, platform::Access::kReadWrite, platform::Share::kExclusive,
                                            platform::Disposition::kCreateAlways, &f);
  if (rc == 0) rc = f->WriteAt(0, header.data(), header.size());
  return rc;
}

// --- memo file --------------------------------------------------------------

MemoFile::~MemoFile() {
  // Streams outliving their table see a closed stream; the memo lock goes
  // with the file.
  for (TTzBlobStream* s : streams) {
    s->memo_ = nullptr;
    s->table_ = nullptr;
    s->buf_ = nullptr;
  }
}

int CloseMemoFile(Table& t) {
  if (!t.memo) return 0;
  MemoFile& m = *t.memo;
  const std::string name = m.file_name;
  int rc = 0;
  if (m.locked) {
    rc = UnlockRegion(m.file.get(), kMemoLockOffset, 1);
    m.locked = false;
  }
  t.memo.reset();
  return rc;
}

namespace internal {

bool OpenMemoFor(Table& t) {
  // USE reports the failure under its own message with this code.
  QuietErrors quiet;
  const std::string name = MemoFileName(t.file_name, t.version);
  if (t.memo) {
    RecordError(1007, name + " [USE]");
    return false;
  }
  std::unique_ptr<MemoFile> m(new (std::nothrow) MemoFile);
  if (!m) {
    RecordError(217, name + " [USE]");
    return false;
  }
  m->type = MemoTypeOf(t.version);
  m->file_name = name;
  int rc = platform::CurrentEnv()->OpenFile(
      m->file_name, t.read_only ? platform::Access::kReadOnly : platform::Access::kReadWrite,
      t.exclusive ? platform::Share::kExclusive : platform::Share::kDenyNone, platform::Disposition::kOpenExisting,
      &m->file);
  if (rc != 0) {
    RecordError(static_cast<uint16_t>(rc), "Memo file not found: " + m->file_name + " [USE]");
    return false;
  }
  uint8_t head[24] = {};
  size_t got = 0;
  m->file->ReadAt(0, head, sizeof head, &got);
  uint32_t bs = 0;
  if (m->type == 0xF5) {
    bs = got >= 8 ? static_cast<uint32_t>((head[6] << 8) | head[7]) : 0;
  } else if (m->type != 0x83) {
    bs = got >= 22 ? static_cast<uint32_t>(head[20] | (head[21] << 8)) : 0;
  }
  m->block_size = bs == 0 ? 512 : bs;
  t.memo = std::move(m);
  return true;
}

std::string ReadMemoText(WorkArea& a, const FieldDef& f) {
  // The search reads memos quietly: a bad block number is just no text.
  TTzBlobStream s;
  const int field = static_cast<int>(&f - a.table->fields.data()) + 1;
  if (!s.Attach(a, field, false) || !s.OpenRead(false)) return {};
  return ReadAll(s);
}

}  // namespace internal

// --- stream -------------------------------------------------------------------

TTzBlobStream::TTzBlobStream(int work_area, int field, Mode mode) : mode_(mode) {
  WorkArea* a = AreaFor(work_area, "CreateBlobDescriptor");
  bool ok = a != nullptr && Attach(*a, field, true) && (mode == Mode::kWrite ? OpenWrite() : OpenRead(true));
  if (ok) {
    memo_->streams.push_back(this);
  } else {
    memo_ = nullptr;
    table_ = nullptr;
    buf_ = nullptr;
  }
}

TTzBlobStream::~TTzBlobStream() {
  if (memo_ == nullptr) return;
  if (mode_ == Mode::kRead) {
    Detach();
    return;
  }
  // A destructor must not throw; the failure stays in the error state.
  try {
    Finish();
  } catch (...) {
  }
}

bool TTzBlobStream::Attach(WorkArea& a, int field, bool report) {
  Table& t = *a.table;
  if (!t.memo) {
    if (report) RecordError(1019, t.file_name + " No Memo Field [CreateBlobDescriptor]");
    return false;
  }
  if (field < 1 || field > static_cast<int>(t.fields.size()) || t.fields[static_cast<size_t>(field - 1)].type != 'M') {
    if (report) RecordError(220, "Invalid field number. [CreateBlobDescriptor(" + std::to_string(field) + ")]");
    return false;
  }
  memo_ = t.memo.get();
  table_ = &t;
  buf_ = a.buf;
  field_ = field - 1;
  translate_ = t.translate_oem ? Translate::kUndecided : Translate::kNo;
  return true;
}

std::string TTzBlobStream::Where(const char* operation) const {
  return std::to_string(block_) + " " + memo_->file_name + " Record # " + std::to_string(table_->recno) + " [" +
         operation + "]";
}

bool TTzBlobStream::OpenRead(bool report) {
  const int32_t value = GetFieldInt(table_->fields[static_cast<size_t>(field_)], buf_);
  // A dBASE III file marks the groups we wrote with a negative number.
  const uint64_t n = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  block_ = static_cast<uint32_t>(n);
  length_ = 0;
  if (n == 0) return true;
  int rc = memo_->file->Size(&file_size_);
  const uint64_t off = n * memo_->block_size;
  if (rc == 0 && off + 1 >= file_size_) rc = 1003;
  uint8_t head[8] = {};
  size_t got = 0;
  if (rc == 0) rc = memo_->file->ReadAt(off, head, sizeof head, &got);
  if (rc != 0) {
    if (report) RecordError(static_cast<uint16_t>(rc), Where("CreateBlobDescriptor"));
    return false;
  }
  if (memo_->type == 0xF5) {
    text_start_ = off + 8;
    length_ = got == 8 ? Be32(head + 4) : 0;
  } else if (got == 8 && IsGroupSignature(head)) {
    const uint32_t total = Le32(head + 4);
    text_start_ = off + 8;
    length_ = total > 8 ? total - 8 : 0;
  } else {
    text_start_ = off;  // dBASE III: up to the 0x1A
    length_ = -1;
  }
  // A stored length beyond the file gives the text that is there.
  const uint64_t avail = text_start_ < file_size_ ? file_size_ - text_start_ : 0;
  if (length_ > 0 && static_cast<uint64_t>(length_) > avail) length_ = static_cast<int64_t>(avail);
  return true;
}

bool TTzBlobStream::LockMemo() {
  if (table_->exclusive) return true;
  for (int attempt = 1; attempt <= kMemoLockAttempts; ++attempt) {
    if (LockRegion(memo_->file.get(), kMemoLockOffset, 1) == 0) {
      memo_->locked = true;
      return true;
    }
    if (attempt < kMemoLockAttempts) platform::CurrentEnv()->SleepMs(kMemoLockPauseMs);
  }
  return false;
}

int TTzBlobStream::UnlockMemo() {
  if (!memo_->locked) return 0;
  memo_->locked = false;
  return UnlockRegion(memo_->file.get(), kMemoLockOffset, 1);
}

// Points the end of the free chain past the new group.  The length is not
// known yet, so that is the largest block number; allocation itself always
// takes the file length.
int TTzBlobStream::RewriteNextAvailable() {
  platform::File& f = *memo_->file;
  uint8_t link[4] = {};
  size_t got = 0;
  int rc = f.ReadAt(0, link, sizeof link, &got);
  if (rc != 0) return rc;
  uint64_t link_at = 0;
  uint32_t next = got == 4 ? Le32(link) : 0;
  for (int step = 0; step < kFreeChainSteps && next != 0 && next < block_; ++step) {
    const uint64_t at = static_cast<uint64_t>(next) * memo_->block_size;
    rc = f.ReadAt(at, link, sizeof link, &got);
    if (rc != 0) return rc;
    // A link into live text is damage: end the chain before it.
    if (got < 4 || IsGroupSignature(link)) break;
    link_at = at;
    next = Le32(link);
  }
  PutLe32(link, kUnknownNextBlock);
  return f.WriteAt(link_at, link, sizeof link);
}

// LockMemoPadAndSeekEOF, then the new group at the end of the file.
bool TTzBlobStream::OpenWrite() {
  std::vector<TTzBlobStream*> open = memo_->streams;
  for (TTzBlobStream* s : open) {
    if (s->mode_ == Mode::kWrite) s->Finish();
  }
  const FieldDef& f = table_->fields[static_cast<size_t>(field_)];
  old_value_ = GetFieldInt(f, buf_);
  if (!LockMemo()) {
    RecordError(1017, memo_->file_name + " [CreateBlobDescriptor]");
    return false;
  }
  platform::File& file = *memo_->file;
  const uint64_t bs = memo_->block_size;
  uint64_t size = 0;
  uint64_t start = 0;
  int rc = file.Size(&size);
  if (rc == 0) {
    if (memo_->type == 0x83 && size == 513) {
      start = 512;  // a new dBASE III file: overwrite its end marker
    } else {
      start = std::max<uint64_t>((size + bs - 1) / bs * bs, bs);
      if (start > size) {
        std::vector<uint8_t> zeros(static_cast<size_t>(start - size), 0);
        rc = file.WriteAt(size, zeros.data(), zeros.size());
      }
    }
  }
  const char* failed_in = "LockMemoPadAndSeekEOF";
  if (rc == 0 && start / bs > kMaxBlock) rc = 1005;
  if (rc == 0) {
    block_ = static_cast<uint32_t>(start / bs);
    text_start_ = start + 8;
    failed_in = "CreateBlobDescriptor";
    if (memo_->type == 0x8B || memo_->type == 0x8C) rc = RewriteNextAvailable();
  }
  if (rc != 0) {
    UnlockMemo();
    RecordError(static_cast<uint16_t>(rc), memo_->file_name + " [" + failed_in + "]");
    return false;
  }
  new_value_ = memo_->type == 0x83 ? -static_cast<int32_t>(block_) : static_cast<int32_t>(block_);
  SetFieldInt(f, buf_, new_value_);
  length_ = position_ = written_ = 0;
  return true;
}

void TTzBlobStream::DecideText(const char* piece, size_t n) {
  if (translate_ == Translate::kUndecided) translate_ = LooksLikeText(piece, n) ? Translate::kYes : Translate::kNo;
}

bool TTzBlobStream::LearnLength() {
  if (length_ >= 0) return true;
  std::vector<char> piece(static_cast<size_t>(kMemoPiece));
  uint64_t at = text_start_;
  while (at < file_size_) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), file_size_ - at));
    const int rc = memo_->file->ReadAt(at, piece.data(), want, &got);
    if (rc != 0) {
      RecordError(static_cast<uint16_t>(rc), Where("ReadBlobStream"));
      return false;
    }
    if (got == 0) break;
    const void* end = std::memchr(piece.data(), 0x1A, got);
    if (end != nullptr) {
      length_ = static_cast<int64_t>(at - text_start_) + (static_cast<const char*>(end) - piece.data());
      return true;
    }
    at += got;
  }
  length_ = static_cast<int64_t>(at - text_start_);
  return true;
}

int64_t TTzBlobStream::Read(void* buffer, int64_t count) {
  if (memo_ == nullptr || mode_ != Mode::kRead || count <= 0) return 0;
  char* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    int64_t want = std::min(count - done, kMemoPiece);
    if (length_ >= 0) want = std::min(want, length_ - position_);
    const uint64_t at = text_start_ + static_cast<uint64_t>(position_);
    if (want <= 0 || at >= file_size_) break;
    want = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(want), file_size_ - at));
    size_t got = 0;
    const int rc = memo_->file->ReadAt(at, out + done, static_cast<size_t>(want), &got);
    if (rc != 0) {
      RecordError(static_cast<uint16_t>(rc), Where("ReadBlobStream"));
      break;
    }
    size_t n = got;
    if (length_ < 0) {
      const void* end = std::memchr(out + done, 0x1A, got);
      if (end != nullptr) {
        n = static_cast<size_t>(static_cast<const char*>(end) - (out + done));
        length_ = position_ + static_cast<int64_t>(n);
      }
    }
    DecideText(out + done, n);
    if (translate_ == Translate::kYes) platform::OemToAnsi(out + done, n);
    done += static_cast<int64_t>(n);
    position_ += static_cast<int64_t>(n);
    if (n < static_cast<size_t>(want)) break;
  }
  return done;
}

int64_t TTzBlobStream::Write(char* buffer, int64_t count) {
  if (memo_ == nullptr || mode_ != Mode::kWrite || failure_ != 0 || count <= 0) return 0;
  if (position_ > kMaxText - count) {
    failure_ = 1005;
    RecordError(1005, Where("WriteBlobStream"));
    return 0;
  }
  int64_t done = 0;
  while (done < count) {
    const auto n = static_cast<size_t>(std::min(count - done, kMemoPiece));
    char* piece = buffer + done;
    DecideText(piece, n);
    if (translate_ == Translate::kYes) platform::AnsiToOem(piece, n);
    const int rc = memo_->file->WriteAt(text_start_ + static_cast<uint64_t>(position_), piece, n);
    if (rc != 0) {
      failure_ = rc;
      RecordError(static_cast<uint16_t>(rc), Where("WriteBlobStream"));
      break;
    }
    done += static_cast<int64_t>(n);
    position_ += static_cast<int64_t>(n);
    written_ = std::max(written_, position_);
  }
  return done;
}

int64_t TTzBlobStream::Seek(int64_t offset, Origin origin) {
  if (memo_ == nullptr) return 0;
  if (mode_ == Mode::kRead && !LearnLength()) return position_;
  int64_t base = 0;
  if (origin == Origin::kCurrent) base = position_;
  if (origin == Origin::kEnd) base = mode_ == Mode::kWrite ? written_ : length_;
  int64_t pos = 0;
  if (__builtin_add_overflow(base, offset, &pos)) pos = offset < 0 ? 0 : std::numeric_limits<int64_t>::max();
  position_ = std::max<int64_t>(pos, 0);
  return position_;
}

void TTzBlobStream::Detach() {
  if (memo_ != nullptr) std::erase(memo_->streams, this);
  memo_ = nullptr;
  table_ = nullptr;
  buf_ = nullptr;
}

bool TTzBlobStream::Finish() {
  if (finished_) return succeeded_;
  finished_ = true;
  if (memo_ == nullptr) return false;  // never opened, or its table was closed
  if (mode_ == Mode::kRead) {
    Detach();
    return succeeded_ = true;
  }
  const FieldDef& f = table_->fields[static_cast<size_t>(field_)];
  const std::string where = Where("WriteBlobStream");
  const std::string memo_name = memo_->file_name;
  int rc = failure_;
  if (rc == 0 && written_ > 0) {
    uint8_t head[8];
    if (memo_->type == 0xF5) {
      PutBe32(head, kFoxTextRecord);
      PutBe32(head + 4, static_cast<uint32_t>(written_));
    } else {
      std::memcpy(head, kGroupSignature, 4);
      PutLe32(head + 4, static_cast<uint32_t>(written_ + 8));
    }
    rc = memo_->file->WriteAt(static_cast<uint64_t>(block_) * memo_->block_size, head, sizeof head);
    if (rc == 0 && (memo_->type == 0x83 || memo_->type == 0xF5)) {
      // Programs that write these files take their next block from the
      // header; point it past our group so that they never write over it.
      const uint64_t end = static_cast<uint64_t>(block_) * memo_->block_size + 8 + static_cast<uint64_t>(written_);
      const uint64_t next = (end + memo_->block_size - 1) / memo_->block_size;
      uint8_t link[4];
      if (memo_->type == 0xF5) {
        PutBe32(link, static_cast<uint32_t>(next));
      } else {
        PutLe32(link, static_cast<uint32_t>(next));
      }
      rc = memo_->file->WriteAt(0, link, sizeof link);
    }
  }
  // The field: the new group, none for an empty text, or after a failed
  // write the memo it had, so that posting the record loses nothing.
  const int32_t value = rc != 0 ? old_value_ : written_ > 0 ? new_value_ : 0;
  SetFieldInt(f, buf_, value);
  const int unlock_rc = UnlockMemo();
  // The text is on the disk before any record can point at it; bulk work
  // flushes the memo file once at its end instead.
  int flush_rc = 0;
  if (internal::FlushDeferred(*table_)) {
    memo_->unflushed = true;
  } else {
    flush_rc = memo_->file->Flush();
  }
  Detach();
  if (rc != 0) {
    if (failure_ == 0) RecordError(static_cast<uint16_t>(rc), where);
    return false;
  }
  if (unlock_rc != 0) {
    RecordError(1018, memo_name + " [Destroy]");
    return false;
  }
  if (flush_rc != 0) {
    RecordError(static_cast<uint16_t>(flush_rc), where);
    return false;
  }
  succeeded_ = true;
  if (hook_) {
    hook_(Event::kEdit);
    if (value != old_value_) hook_(Event::kChanged);
  }
  return true;
}

// --- convenience ----------------------------------------------------------------

bool MemoIsText(std::string_view text) {
  return LooksLikeText(text.data(), std::min(text.size(), static_cast<size_t>(kMemoPiece)));
}

std::string ReadMemo(int field) {
  TTzBlobStream s(0, field, TTzBlobStream::Mode::kRead);
  return s.Valid() ? ReadAll(s) : std::string();
}

bool WriteMemo(int field, const std::string& text) {
  TTzBlobStream s(0, field, TTzBlobStream::Mode::kWrite);
  if (!s.Valid()) return false;
  std::string copy = text;  // translated in place
  const auto n = static_cast<int64_t>(copy.size());
  const bool wrote = s.Write(copy.data(), n) == n;
  return s.Finish() && wrote;
}

}  // namespace mw::dbf
