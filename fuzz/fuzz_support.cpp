#include "fuzz_support.h"

#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/lock.h"
#include "dbf/memo.h"
#include "dbf/recordcodec.h"
#include "index/index_open.h"
#include "platform/locale.h"

namespace mw::fuzz {

MemEnv& Files() {
  static MemEnv* env = [] {
    auto* e = new MemEnv;
    platform::SetCurrentEnv(e);
    dbf::SetRaiseErrors(true);
    dbf::SetReportErrors(false);
    dbf::DateStartup(platform::DefaultLocale(), 2026);
    return e;
  }();
  return *env;
}

void ResetEngine() {
  Files();
  // Closing writes headers and anchors back; a failure there is raised
  // after its slot is empty, so trying again finishes the rest.
  for (int attempt = 0; attempt < 2 * dbf::kWorkAreas; ++attempt) {
    try {
      dbf::ShutdownEngine();
      break;
    } catch (const dbf::EVelmorError&) {
    }
  }
  dbf::ResetErrorState();
  dbf::SetRaiseErrors(true);
  dbf::SetReportErrors(false);
  dbf::CurrentLockSettings() = dbf::LockSettings{};
  Files().Clear();
}

void ReadEveryField() {
  dbf::Table* t = dbf::CurrentTable();
  if (t == nullptr) return;
  const uint8_t* buf = dbf::FieldBuffer();
  volatile double sink = buf[0];
  for (size_t i = 0; i < t->fields.size(); ++i) {
    const dbf::FieldDef& f = t->fields[i];
    switch (f.type) {
      case 'C':
      case 'D': sink = sink + static_cast<double>(dbf::GetFieldText(f, buf).size()); break;
      case 'L': sink = sink + dbf::GetFieldLogical(f, buf); break;
      case 'M': sink = sink + static_cast<double>(dbf::ReadMemo(static_cast<int>(i) + 1).size()); break;
      default: sink = sink + dbf::GetFieldNumber(f, buf) + dbf::GetFieldInt(f, buf); break;
    }
    const int n = static_cast<int>(i) + 1;
    sink = sink + dbf::FieldLen(n) + dbf::FieldDec(n) + dbf::FieldType(n) + dbf::FieldNo(dbf::Field(n));
  }
  (void)sink;
}

}  // namespace mw::fuzz
