// Fuzzes the table reader: the input is a table file.  It is opened twice,
// exclusively as it is and shared with OEM translation, the record count
// taken from the file size and deleted records hidden; each time every
// record's fields are read while walking forward, backward and by number,
// a record is searched, rewritten, appended, deleted and recalled, and the
// table closed (its header written back).  A table that opened must open
// again after our own writes and count the record appended.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  Pass(file, false);
  Pass(file, true);
  fuzz::ResetEngine();
  return 0;
}
