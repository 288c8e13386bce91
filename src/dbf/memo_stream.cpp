// Reading memo text through a stream on a work area's memo field, and the
// short ways to read and write a whole memo.
#include "dbf/memo.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "dbf/error.h"
#include "dbf/memo_format.h"
#include "dbf/recordcodec.h"
#include "dbf/workarea.h"
#include "platform/codepage.h"

namespace mw::dbf {
using namespace internal;

namespace {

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

}  // namespace

namespace internal {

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
  const GroupHeader group = DecodeGroupHeader(memo_->type, head, got);
  text_start_ = off + group.text_offset;
  length_ = group.length;  // -1, dBASE III: up to the 0x1A
  // A stored length beyond the file gives the text that is there.
  const uint64_t avail = text_start_ < file_size_ ? file_size_ - text_start_ : 0;
  if (length_ > 0 && static_cast<uint64_t>(length_) > avail) length_ = static_cast<int64_t>(avail);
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
