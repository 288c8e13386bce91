// Writing memo text: a new block group at the end of the memo file, under
// the memo lock, and its header once the text is written.
#include "dbf/memo.h"

#include <cstring>
#include <vector>

#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/memo_format.h"
#include "dbf/recordcodec.h"
#include "dbf/workarea.h"
#include "platform/codepage.h"
#include "platform/coding.h"

namespace mw::dbf {
using namespace internal;

namespace {

using platform::Le32;
using platform::PutLe32;

constexpr int kFreeChainSteps = 100;
// Block numbers must fit the 10-character memo field, sign included.
constexpr uint64_t kMaxBlock = 999999999;
// The stored length of a group is 32-bit and counts the 8 header bytes.
constexpr int64_t kMaxText = 0xFFFFFFFFLL - 8;
constexpr unsigned kMemoLockPauseMs = 1;

}  // namespace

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
    uint8_t head[kGroupHeaderSize];
    EncodeGroupHeader(memo_->type, static_cast<uint32_t>(written_), head);
    rc = memo_->file->WriteAt(static_cast<uint64_t>(block_) * memo_->block_size, head, sizeof head);
    if (rc == 0 && (memo_->type == 0x83 || memo_->type == 0xF5)) {
      // Programs that write these files take their next block from the
      // header; point it past our group so that they never write over it.
      const uint64_t end = static_cast<uint64_t>(block_) * memo_->block_size + 8 + static_cast<uint64_t>(written_);
      const uint64_t next = (end + memo_->block_size - 1) / memo_->block_size;
      uint8_t link[4];
      EncodeNextBlock(memo_->type, static_cast<uint32_t>(next), link);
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

}  // namespace mw::dbf
