#include "memo_io.h"

#include "dataset/tzdbf.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/memo.h"
#include "platform/env.h"

namespace mw::tool {
namespace {

constexpr uint16_t kCannotLockMemo = 1017;

}  // namespace

std::string ReadMemoField(const dbf::FieldDef& f) { return dbf::ReadMemo(dbf::FieldNo(f.name)); }

void SetMemoText(dataset::TTzMemoField& field, const std::string& ansi) {
  platform::Env* env = platform::CurrentEnv();
  const uint64_t start = env->TickMs();
  uint16_t code = 0;
  std::string message;
  // The engine tries the memo lock only briefly; other writers hold it for
  // a moment only, so keep trying as long as the dataset does for its locks.
  for (;;) {
    {
      dbf::QuietErrors quiet;
      dbf::ClearError();
      field.SetAsString(ansi);
      code = dbf::ErrorCode();
      message = dbf::LastMessage();
    }
    if (code == 0) return;
    if (code != kCannotLockMemo || env->TickMs() - start >= dataset::LockPatienceMs()) break;
    env->SleepMs(2);
  }
  dbf::RecordError(code, message);
}

}  // namespace mw::tool
