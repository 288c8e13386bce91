#include "memo_io.h"

#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/memo.h"
#include "platform/env.h"

namespace mw::tool {
namespace {

constexpr uint64_t kLockPatienceMs = 2000;
constexpr uint16_t kCannotLockMemo = 1017;

}  // namespace

std::string ReadMemoField(const dbf::FieldDef& f) { return dbf::ReadMemo(dbf::FieldNo(f.name)); }

void WriteMemoField(const dbf::FieldDef& f, const std::string& ansi) {
  const int field = dbf::FieldNo(f.name);
  platform::Env* env = platform::CurrentEnv();
  const uint64_t start = env->TickMs();
  uint16_t code = 0;
  std::string message;
  // The engine tries the memo lock only briefly; other writers hold it for
  // a moment only, so keep trying as long as for the record locks.
  for (;;) {
    {
      dbf::QuietErrors quiet;
      if (dbf::WriteMemo(field, ansi)) return;
      code = dbf::ErrorCode();
      message = dbf::LastMessage();
    }
    if (code != kCannotLockMemo || env->TickMs() - start >= kLockPatienceMs) break;
    env->SleepMs(2);
  }
  dbf::RecordError(code == 0 ? 1005 : code, message);
}

}  // namespace mw::tool
