#include "check_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dbf/engine.h"
#include "dbf/memo.h"
#include "platform/coding.h"

namespace mw::tool {
namespace {

using platform::Le32;
using platform::Be32;

constexpr int kMaxRecordFaults = 20;

// Whole records from the file, a batch at a time.
class RecordBytes {
 public:
  explicit RecordBytes(dbf::Table& t) : t_(t) {}
  // Record n (from 1) or nullptr when it cannot be read.
  const char* Get(uint32_t n) {
    if (n < first_ || n >= first_ + held_) {
      constexpr uint32_t kBatch = 256;
      buf_.resize(static_cast<size_t>(kBatch) * t_.record_length);
      size_t got = 0;
      if (t_.file->ReadAt(t_.RecordOffset(n), buf_.data(), buf_.size(), &got) != 0) got = 0;
      first_ = n;
      held_ = static_cast<uint32_t>(got / t_.record_length);
      if (held_ == 0) return nullptr;
    }
    return buf_.data() + static_cast<size_t>(n - first_) * t_.record_length;
  }

 private:
  dbf::Table& t_;
  std::vector<char> buf_;
  uint32_t first_ = 0, held_ = 0;
};

// The block number a memo field holds; 0 for none or for text that is not a
// number (reported elsewhere).  Tables of type 0x83 hold our own memos as
// negative numbers.
uint64_t BlockOf(const char* raw, size_t length) {
  size_t i = 0;
  while (i < length && raw[i] == ' ') ++i;
  if (i < length && raw[i] == '-') ++i;
  uint64_t block = 0;
  size_t digits = 0;
  for (; i < length && raw[i] >= '0' && raw[i] <= '9' && digits < 10; ++i, ++digits) block = block * 10 + (raw[i] - '0');
  while (i < length && raw[i] == ' ') ++i;
  return i == length ? block : 0;
}

struct Group {
  uint64_t block = 0;
  uint64_t start = 0;  // offset in the memo file
  uint64_t end = 0;    // one past its last byte
  bool ended = true;   // false: a text without its 0x1A before the end of the file
  uint32_t recno = 0;
  std::string field;
  std::string Where() const { return "record " + std::to_string(recno) + " field " + field + ": "; }
};

// Where a group ends: by its stored length, or at the 0x1A that ends a
// dBASE III text.
void MeasureGroup(dbf::MemoFile& m, uint64_t memo_size, Group* g) {
  uint8_t head[8] = {};
  size_t got = 0;
  m.file->ReadAt(g->start, head, sizeof head, &got);
  if (got < sizeof head) {
    g->end = g->start + 8;
    return;
  }
  if (m.type == 0xF5) {
    g->end = g->start + 8 + Be32(head + 4);
    return;
  }
  if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    g->end = g->start + std::max<uint32_t>(Le32(head + 4), 8);
    return;
  }
  std::vector<uint8_t> piece(4096);
  for (uint64_t at = g->start; at < memo_size; at += piece.size()) {
    if (m.file->ReadAt(at, piece.data(), piece.size(), &got) != 0 || got == 0) break;
    auto stop = std::find(piece.begin(), piece.begin() + static_cast<long>(got), 0x1A);
    if (stop != piece.begin() + static_cast<long>(got)) {
      g->end = at + static_cast<uint64_t>(stop - piece.begin()) + 1;
      return;
    }
  }
  g->end = memo_size;
  g->ended = false;
}

// Block sizes a DBT can have: whole multiples of 64 bytes (512 by default).
bool PlausibleBlockSize(const dbf::MemoFile& m) {
  if (m.type == 0xF5 || m.type == 0x83) return m.block_size > 0;
  return m.block_size >= 64 && m.block_size % 64 == 0;
}

std::string Hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

void CheckDeletionFlags(dbf::Table& t, const FaultSink& fault) {
  RecordBytes records(t);
  const uint32_t count = dbf::RecCount();
  int bad = 0;
  for (uint32_t n = 1; n <= count; ++n) {
    const char* r = records.Get(n);
    if (r == nullptr) break;
    if (*r == ' ' || *r == '*') continue;
    if (++bad <= kMaxRecordFaults) {
      fault("record " + std::to_string(n) + ": deletion flag " + Hex(static_cast<uint8_t>(*r)) +
            " is neither blank nor *");
    }
  }
  if (bad > kMaxRecordFaults) {
    fault(std::to_string(bad - kMaxRecordFaults) + " more records with a deletion flag neither blank nor *");
  }
}

void CheckMemoGroups(dbf::Table& t, const FaultSink& fault) {
  if (!t.memo || !t.memo->file) return;
  dbf::MemoFile& m = *t.memo;
  if (!PlausibleBlockSize(m)) {
    fault("memo: block size " + std::to_string(m.block_size) + " in " + m.file_name +
          " cannot be right (a multiple of 64 bytes is expected)");
    return;
  }
  uint64_t memo_size = 0;
  if (m.file->Size(&memo_size) != 0) return;
  std::vector<Group> groups;
  RecordBytes records(t);
  const uint32_t count = dbf::RecCount();
  for (uint32_t n = 1; n <= count; ++n) {
    const char* r = records.Get(n);
    if (r == nullptr) break;
    for (const dbf::FieldDef& f : t.fields) {
      if (f.type != 'M') continue;
      Group g;
      g.block = BlockOf(r + f.offset, f.length);
      g.start = g.block * m.block_size;
      // Beyond the file: reported with the memo references.
      if (g.block == 0 || g.start >= memo_size) continue;
      g.recno = n;
      g.field = f.name;
      MeasureGroup(m, memo_size, &g);
      groups.push_back(std::move(g));
    }
  }
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.start < b.start; });
  const uint64_t last_start = groups.empty() ? 0 : groups.back().start;
  for (size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    const std::string memo = "memo at block " + std::to_string(g.block);
    if (g.start == last_start && (!g.ended || g.end > memo_size)) {
      fault(g.Where() + "the memo file is cut in the middle of the last memo (" + memo + " " +
            (g.ended ? "needs " + std::to_string(g.end) + " bytes" : "has no end marker") + ", the file has " +
            std::to_string(memo_size) + ")");
      continue;
    }
    if (!g.ended || g.end > memo_size) {
      fault(g.Where() + memo + " runs past the end of the memo file");
      continue;
    }
    // The next memo that starts elsewhere (records may share one group).
    size_t next = i + 1;
    while (next < groups.size() && groups[next].start == g.start) ++next;
    if (next < groups.size() && g.end > groups[next].start) {
      fault(g.Where() + memo + " runs into the memo at block " + std::to_string(groups[next].block) + " (record " +
            std::to_string(groups[next].recno) + ")");
    }
  }
}

}  // namespace mw::tool
