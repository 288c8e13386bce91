#include "index/index_build_scan.h"

#include <algorithm>
#include <cstring>

#include "dbf/error.h"
#include "dbf/recordcodec.h"
#include "dbf/workarea.h"
#include "index/expr.h"
#include "platform/codepage.h"

namespace mw::index {
namespace {
constexpr size_t kBlockBytes = 256 * 1024;
}

bool ReadsRecord(const CompiledExpr* expr) {
  if (expr == nullptr) return false;
  for (const ExprInstruction& in : expr->program.code) {
    switch (in.op) {
      case Opcode::kFieldC: case Opcode::kFieldCA: case Opcode::kFieldN: case Opcode::kFieldNA:
      case Opcode::kFieldF: case Opcode::kFieldFA: case Opcode::kFieldD: case Opcode::kFieldDA:
      case Opcode::kFieldL: case Opcode::kFieldLA: case Opcode::kFieldM: case Opcode::kFieldMA:
      case Opcode::kDeleted:
        return true;
      default:
        break;
    }
  }
  return false;
}

RecordScan::RecordScan(const char* operation, bool decode, bool view_only)
    : operation_(operation), decode_(decode), area_(dbf::SelectedArea()) {
  dbf::internal::WorkArea& a = dbf::internal::Cur();
  if (view_only) {
    hint_ = a.skip_hint;
    hint_ctx_ = a.skip_ctx;
  }
  table_ = a.table.get();
  buf_ = a.buf;
  dbf::internal::RefreshCount(*table_);
  count_ = table_->rec_count;
  saved_buf_.assign(a.buf, a.buf + a.buf_size);
  saved_record_ = table_->record;
  saved_recno_ = table_->recno;
  saved_bof_ = table_->bof;
  saved_eof_ = table_->eof;
}

RecordScan::~RecordScan() {
  std::memcpy(buf_, saved_buf_.data(), saved_buf_.size());
  table_->record = saved_record_;
  table_->recno = saved_recno_;
  table_->bof = saved_bof_;
  table_->eof = saved_eof_;
}

uint32_t RecordScan::From(uint32_t n) const {
  if (n < 1 || n > count_) return 0;
  if (hint_ == nullptr) return n;
  const uint32_t next = hint_(hint_ctx_, n, true, count_);
  return next >= n && next <= count_ ? next : 0;
}

bool RecordScan::Load(uint32_t n) {
  dbf::Table& t = *table_;
  const size_t len = t.record_length;
  if (!decode_) {
    t.recno = n;
    t.bof = t.eof = false;
    return true;
  }
  if (block_first_ == 0 || n < block_first_ || n >= block_first_ + block_count_) {
    const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(kBlockBytes / len, 1));
    const uint32_t take = std::min(per_block, count_ - n + 1);
    block_.resize(static_cast<size_t>(take) * len);
    size_t got = 0;
    int rc = t.file->ReadAt(t.RecordOffset(n), block_.data(), block_.size(), &got);
    if (rc == 0 && got < block_.size()) rc = 213;
    if (rc != 0) {
      block_first_ = 0;
      dbf::RecordError(static_cast<uint16_t>(rc), "Error reading " + t.file_name + " [" + operation_ + "]");
      return false;
    }
    block_first_ = n;
    block_count_ = take;
  }
  std::memcpy(t.record.data(), block_.data() + static_cast<size_t>(n - block_first_) * len, len);
  if (t.translate_oem) platform::OemToAnsi(t.record.data() + 1, len - 1);
  t.recno = n;
  t.bof = t.eof = false;
  dbf::DecodeRecord(t, buf_);
  return true;
}

}  // namespace mw::index
