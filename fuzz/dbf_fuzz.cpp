// Fuzzes the table reader: the input is a table file.  It is opened
// exclusively as it is, shared with OEM translation (the record count taken
// from the file size, deleted records hidden), and exclusively once more
// with its header and record lengths made to agree with its descriptors.
// Each time every record's fields are read while walking forward, backward
// and by number, a record is searched, rewritten, appended, deleted and
// recalled, and the table closed (its header written back).  A table that
// opened must open again after our own writes and count the record appended.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbf/engine.h"
#include "dbf/lock.h"
#include "fuzz_support.h"

namespace {

using namespace mw;

constexpr int kMaxSteps = 40;
const char* const kTable = "/mem/t.dbf";

// Memo files that hold no memo yet, so that a table with a memo flag opens.
void PutEmptyMemoFiles() {
  std::string dbt(24, '\0');
  dbt[0] = 1;
  dbt[18] = 0x02;
  dbt[19] = 0x01;
  dbt[21] = 0x02;
  fuzz::Files().Put("/mem/t.dbt", dbt);
  std::string fpt(512, '\0');
  fpt[3] = 1;
  fpt[6] = 0x02;
  fuzz::Files().Put("/mem/t.fpt", fpt);
}

void Walk() {
  dbf::GoTop();
  for (int i = 0; i < kMaxSteps && !dbf::dEOF(); ++i) {
    fuzz::ReadEveryField();
    dbf::SKIP(1);
  }
  dbf::GoBottom();
  for (int i = 0; i < 3 && !dbf::dBOF(); ++i) {
    fuzz::ReadEveryField();
    dbf::SKIP(-1);
  }
  const uint32_t count = dbf::RecCount();
  for (int64_t n : {int64_t{1}, static_cast<int64_t>(count / 2), static_cast<int64_t>(count),
                    static_cast<int64_t>(count) + 1}) {
    dbf::GO(n);
    fuzz::ReadEveryField();
  }
  dbf::SKIP(0);
  if (dbf::FieldCount() > 0) {
    dbf::GO(1);
    dbf::LOCATE(dbf::Field(1), "A", " NOCASE CONTAINED");
    dbf::Continue();
  }
}

// Returns the number of the record appended, 0 when the append failed.
int64_t Write(bool shared) {
  dbf::GO(1);
  if (!dbf::dEOF()) {
    if (shared) dbf::RLock();
    dbf::REPLACE();
    dbf::DeleteRec();
    dbf::RecallRec();
  }
  dbf::ClearRecord();
  if (shared) dbf::ALock();
  const int64_t appended = dbf::APPEND() ? dbf::RecNo() : 0;
  dbf::Unlock();
  return appended;
}

bool Open(bool shared) {
  dbf::UseOptions options;
  options.translate_oem = shared;
  options.auto_fix_rec_count = shared;
  // A table whose first record cannot be read is open all the same.
  fuzz::Guarded([&] { dbf::USE(std::string(kTable) + (shared ? "" : " EXCLUSIVE"), nullptr, 0, options); });
  return dbf::CurrentTable() != nullptr;
}

void Pass(const std::string& file, bool shared) {
  fuzz::ResetEngine();
  fuzz::Files().Put(kTable, file);
  PutEmptyMemoFiles();
  if (!Open(shared)) return;
  const bool level2 = dbf::CurrentTable()->IsLevel2();
  int64_t appended = 0;
  fuzz::Guarded([&] {
    if (shared) dbf::SetIgnoreDel(true);
    Walk();
    appended = Write(shared);
    Walk();
  });
  fuzz::Guarded([] { dbf::USE(""); });
  // Our own writes must never leave a table that no longer opens, nor one
  // that no longer counts the record we appended (a level-2 header counts
  // to 65535 at most).
  if (!Open(shared)) std::abort();
  const int64_t counted = level2 ? std::min<int64_t>(appended, 0xFFFF) : appended;
  if (static_cast<int64_t>(dbf::RecCount()) < counted) std::abort();
  fuzz::Guarded(Walk);
}

// The file with its header and record lengths made to agree with its
// descriptors, so that damaged descriptors reach the records.
std::string Agreeing(std::string file) {
  if (file.size() < 32 || file[0] == 0x02) return file;
  const bool level7 = file[0] == 0x04 || file[0] == static_cast<char>(0x8C);
  const size_t start = level7 ? 68 : 32, width = level7 ? 48 : 32, length_at = level7 ? 33 : 16;
  size_t header = start, record = 1;
  while (header + width <= file.size() && file[header] != 0x0D && header < 0xFF00) {
    record += static_cast<uint8_t>(file[header + length_at]);
    header += width;
  }
  header += 1;
  file[8] = static_cast<char>(header & 0xFF);
  file[9] = static_cast<char>(header >> 8);
  file[10] = static_cast<char>(record & 0xFF);
  file[11] = static_cast<char>(record >> 8 & 0xFF);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  Pass(file, false);
  Pass(file, true);
  const std::string agreeing = Agreeing(file);
  if (agreeing != file) Pass(agreeing, false);
  fuzz::ResetEngine();
  return 0;
}
