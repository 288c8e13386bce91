// Fuzzes the memo reader and writer: a small sound table whose memo fields
// point at block numbers taken from the input, over a memo file that is the
// rest of the input.
//
//   byte 0      bits 0-1: memo kind (0 dBASE III DBT, 1 dBASE IV DBT,
//               2 FoxPro FPT, 3 dBASE IV DBT of a level-7 table);
//               bit 2: OEM translation; bit 3: shared open;
//               bits 4-7: length of the text written (x 97 bytes)
//   bytes 1-16  four block numbers (signed 32-bit), one per record
//   rest        the memo file
//
// Every memo is read whole and through a stream moved around by Seek; then
// a new text is written to the first record's memo and must read back
// exactly as written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbf/engine.h"
#include "dbf/lock.h"
#include "dbf/memo.h"
#include "dbf/recordcodec.h"
#include "fuzz_support.h"

namespace {

using namespace mw;

const char* const kTable = "/mem/m.dbf";
constexpr int kRecords = 4;
constexpr int kNotes = 2;  // field numbers of the memo fields
constexpr int kMore = 3;

struct Kind {
  uint8_t create_version;
  uint8_t stored_version;  // the version byte the table ends up with
  const char* memo;
};
constexpr Kind kKinds[4] = {
    {0x83, 0x83, "/mem/m.dbt"},
    {0x8B, 0x8B, "/mem/m.dbt"},
    {0x8B, 0xF5, "/mem/m.fpt"},
    {0x8C, 0x8C, "/mem/m.dbt"},
};

const dbf::FieldDef& Def(int n) { return dbf::CurrentTable()->fields.at(static_cast<size_t>(n - 1)); }

// The table with four records, written exclusively before the memo file is
// replaced by the input.
bool MakeTable(const Kind& kind, const int32_t blocks[kRecords]) {
  if (!dbf::CreateDbf(kTable, {{"NAME", 'C', 8, 0}, {"NOTES", 'M', 10, 0}, {"MORE", 'M', 10, 0}},
                      kind.create_version)) {
    return false;
  }
  if (!dbf::USE(std::string(kTable) + " EXCLUSIVE")) return false;
  for (int i = 0; i < kRecords; ++i) {
    dbf::ClearRecord();
    dbf::SetFieldText(Def(1), dbf::FieldBuffer(), "r" + std::to_string(i));
    dbf::SetFieldInt(Def(kNotes), dbf::FieldBuffer(), blocks[i]);
    dbf::SetFieldInt(Def(kMore), dbf::FieldBuffer(), blocks[(i + 1) % kRecords]);
    if (!dbf::APPEND()) return false;
  }
  dbf::USE("");
  if (kind.stored_version != kind.create_version) {
    std::string table = fuzz::Files().Get(kTable);
    table[0] = static_cast<char>(kind.stored_version);
    fuzz::Files().Put(kTable, table);
  }
  return true;
}

void ReadThroughStream(int field, uint8_t shape) {
  dbf::TTzBlobStream s(0, field, dbf::TTzBlobStream::Mode::kRead);
  if (!s.Valid()) return;
  char buf[700];
  const int64_t end = s.Seek(0, dbf::TTzBlobStream::Origin::kEnd);
  s.Seek(end / 2 - shape, dbf::TTzBlobStream::Origin::kBeginning);
  s.Read(buf, 1 + shape % sizeof buf);
  s.Seek(-static_cast<int64_t>(shape), dbf::TTzBlobStream::Origin::kCurrent);
  s.Read(buf, sizeof buf);
  s.Seek(INT64_MAX, dbf::TTzBlobStream::Origin::kCurrent);
  s.Read(buf, sizeof buf);
  s.Finish();
}

// Printable text: it survives OEM translation unchanged.
std::string TextOf(size_t length, uint8_t seed) {
  std::string text(length, ' ');
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(0x20 + (seed + i * 7) % 0x5F);
  return text;
}

void WriteAndReadBack(bool shared, const std::string& text) {
  dbf::GO(1);
  if (shared && !dbf::RLock()) return;
  if (!dbf::WriteMemo(kNotes, text) || !dbf::REPLACE()) return;
  dbf::Unlock();
  dbf::GO(2);
  dbf::GO(1);
  if (dbf::ReadMemo(kNotes) != text) std::abort();  // what we wrote must read back
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t control = in.Byte();
  int32_t blocks[kRecords];
  for (int32_t& b : blocks) b = static_cast<int32_t>(in.U32());
  const std::string memo = in.Rest();
  const Kind& kind = kKinds[control & 3];
  const bool oem = (control & 4) != 0;
  const bool shared = (control & 8) != 0;

  fuzz::ResetEngine();
  bool made = false;
  fuzz::Guarded([&] { made = MakeTable(kind, blocks); });
  if (!made) std::abort();  // a sound table must be made
  fuzz::Files().Put(kind.memo, memo);

  dbf::UseOptions options;
  options.translate_oem = oem;
  fuzz::Guarded([&] {
    if (!dbf::USE(std::string(kTable) + (shared ? "" : " EXCLUSIVE"), nullptr, 0, options)) return;
    for (int n = 1; n <= kRecords; ++n) {
      dbf::GO(n);
      fuzz::ReadEveryField();
      ReadThroughStream(kNotes, static_cast<uint8_t>(n * 31 + control));
      ReadThroughStream(kMore, static_cast<uint8_t>(n * 17 + control));
      dbf::ClearError();
    }
    dbf::GO(1);
    dbf::LOCATE("MORE", "e", " NOCASE");
    WriteAndReadBack(shared, TextOf(static_cast<size_t>(control >> 4) * 97, control));
  });
  fuzz::ResetEngine();
  return 0;
}
