// Fuzzes the index reader and the key maintenance on top of it.  An input
// of 2048 bytes or more is the whole index file; a shorter one edits a sound
// file built at start-up (four tags of every key type, one with a FOR
// condition, trees of two levels): byte 0 bit 0 truncates the file at the
// offset in bytes 1-2 (x 4), then every 3 bytes are a 16-bit offset and the
// byte to put there.  The control byte (byte 0 of an edit, byte 30 of a
// whole file, which the engine never reads) picks a shared open (bit 1),
// OEM translation (bit 2), how many records are appended (bits 3-6, plus
// one) and a rebuild from the file's own definitions at the end (bit 7).
//
// Each run reads the tag definitions, opens the file for the table, walks,
// checks and lists every tag, moves and searches in each tag's order, then
// rewrites one record and appends others, which moves and inserts keys and
// splits nodes.  An index that was sound before those writes must be sound
// after them, and a rebuilt index must be sound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbf/engine.h"
#include "dbf/lock.h"
#include "fuzz_support.h"
#include "index/index_build.h"
#include "index/index_open.h"
#include "index/order.h"
#include "index/verify.h"

namespace {

using namespace mw;

using fuzz::kIndexedIndex;
using fuzz::kIndexedTable;
constexpr int kMaxSteps = 30;

std::string g_table;
std::string g_sound;

bool Setup() {
  fuzz::ResetEngine();
  if (!fuzz::MakeIndexedTable()) return false;
  g_table = fuzz::Files().Get(kIndexedTable);
  g_sound = fuzz::Files().Get(kIndexedIndex);
  return !g_sound.empty() && !g_table.empty();
}

std::string FileFor(const uint8_t* data, size_t size) {
  if (size >= 2048) return std::string(reinterpret_cast<const char*>(data), size);
  std::string file = g_sound;
  if (size >= 3 && (data[0] & 1) != 0) {
    const size_t at = static_cast<size_t>(data[1] | (data[2] << 8)) * 4;
    if (at < file.size()) file.resize(at);
  }
  for (size_t i = 3; i + 3 <= size && !file.empty(); i += 3) {
    const size_t at = static_cast<size_t>(data[i] | (data[i + 1] << 8)) % file.size();
    file[at] = static_cast<char>(data[i + 2]);
  }
  return file;
}

// Whether every tree and its entries match the table.  (One damaged tag can
// share pages with another, so soundness is judged for the file as a whole.)
bool AllTagsSound() {
  for (index::OpenTag* tag : index::IndexAreaOf()->TagsInFileOrder()) {
    if (!index::VerifyTag(*tag).faults.empty()) return false;
  }
  return true;
}

void Read() {
  index::IndexArea* ia = index::IndexAreaOf();
  for (index::OpenTag* tag : ia->TagsInFileOrder()) {
    index::LeafWalk(*tag, [](uint32_t, const uint8_t*) { return true; });
  }
  index::TagLines();
  std::vector<uint32_t> records;
  index::RecordsInTagOrder("NAME", &records);
}

void Move() {
  const int tags = static_cast<int>(index::IndexAreaOf()->TagsInFileOrder().size());
  for (int n = 1; n <= tags; ++n) {
    dbf::ClearError();
    if (!index::Set_Order_To(n)) continue;
    dbf::GoTop();
    for (int i = 0; i < kMaxSteps && !dbf::dEOF(); ++i) dbf::SKIP(1);
    dbf::GoBottom();
    for (int i = 0; i < 5 && !dbf::dBOF(); ++i) dbf::SKIP(-1);
    index::Find("n5");
    index::FindExact("n50");
    dbf::GO(7);
    dbf::SKIP(1);
    index::SyncIndex(true);
  }
  index::Set_Order_To(0);
}

void Write(bool shared, int appends) {
  dbf::ClearError();
  index::Set_Order_To(1);
  dbf::GO(3);
  if (shared && !dbf::RLock()) return;
  fuzz::SetIndexedRecord(1000);
  if (!dbf::REPLACE()) return;
  dbf::Unlock();
  for (int i = 0; i < appends && dbf::ErrorCode() == 0; ++i) {
    dbf::ClearRecord();
    fuzz::SetIndexedRecord(1001 + i);
    if (shared && !dbf::ALock()) return;
    dbf::APPEND();
    dbf::Unlock();
  }
}

// Rebuilding from the definitions the file holds is how a damaged index is
// repaired: what it builds must be sound.
void Rebuild() {
  dbf::ClearError();
  if (index::Reindex() && index::IndexAreaOf() != nullptr && !AllTagsSound()) std::abort();
}

void Run(bool shared, bool oem, int appends, bool rebuild) {
  dbf::UseOptions options;
  options.translate_oem = oem;
  if (!dbf::USE(std::string(kIndexedTable) + (shared ? "" : " EXCLUSIVE"), nullptr, 0, options)) return;
  if (!index::SetIndexTo()) return;
  Read();
  const bool sound = AllTagsSound();
  Move();
  dbf::ClearError();
  Write(shared, appends);
  if (dbf::ErrorCode() != 0 || index::IndexAreaOf() == nullptr) {
    if (rebuild && index::IndexAreaOf() != nullptr) Rebuild();
    return;
  }
  // Keeping keys must never damage a sound index.
  if (sound && !AllTagsSound()) std::abort();
  if (rebuild) Rebuild();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) std::abort();
  const uint8_t control = size >= 2048 ? data[30] : size > 0 ? data[0] : 0;
  fuzz::ResetEngine();
  fuzz::Files().Put(kIndexedTable, g_table);
  fuzz::Files().Put(kIndexedIndex, FileFor(data, size));
  std::vector<std::string> lines;
  fuzz::Guarded([&] { index::ReadTagLines(kIndexedIndex, &lines); });
  fuzz::Guarded([&] { Run((control & 2) != 0, (control & 4) != 0, 1 + (control >> 3 & 15), (control & 0x80) != 0); });
  fuzz::Guarded([] { index::CloseIndexes(); });
  fuzz::ResetEngine();
  return 0;
}
