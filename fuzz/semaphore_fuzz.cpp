// Fuzzes the semaphore file reader: a shared indexed table open in two work
// areas whose semaphore file starts as, and is overwritten by, bytes of the
// input, while the areas log in and out, register reads and writes, take in
// changes, move in key order and write records.
//
//   byte 0      bit 0: the file is dated today (else yesterday); bit 1: no
//               semaphore file at the start; bits 2-4: every (n + 1)th lock
//               fails as if another workstation held it (0: none)
//   byte 1      length of the starting semaphore file (mod 16), then its bytes
//   rest        one operation per byte: bits 0-3 the operation, bit 4 the
//               work area; operation 15 overwrites the semaphore file with
//               the next byte's count (mod 8) of bytes
//
// Started without a file and never overwritten, the protocol must leave no
// semaphore file behind once both areas have logged out.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbf/engine.h"
#include "dbf/lock.h"
#include "dbf/recordcodec.h"
#include "fuzz_support.h"
#include "index/index_build.h"
#include "index/index_open.h"
#include "index/order.h"
#include "index/semaphore.h"

namespace {

using namespace mw;
using index::SemaphoreAction;

const char* const kTable = "/mem/s.dbf";
const char* const kIndex = "/mem/s.MDX";
const char* const kSemaphore = "/mem/s.@S@";

std::string g_table;
std::string g_index;

const dbf::FieldDef& Def(const char* name) {
  return dbf::CurrentTable()->fields.at(static_cast<size_t>(dbf::FieldNo(name) - 1));
}

void SetRecord(int i) {
  dbf::SetFieldText(Def("NAME"), dbf::FieldBuffer(), "k" + std::to_string(i * 31 % 57));
}

bool Setup() {
  fuzz::ResetEngine();
  if (!dbf::CreateDbf(kTable, {{"NAME", 'C', 10, 0}})) return false;
  if (!dbf::USE(std::string(kTable) + " EXCLUSIVE")) return false;
  for (int i = 0; i < 40; ++i) {
    dbf::ClearRecord();
    SetRecord(i);
    if (!dbf::APPEND()) return false;
  }
  const bool built = index::MakeIndex({{"NAME", "name", "", false, false}});
  dbf::USE("");
  g_table = fuzz::Files().Get(kTable);
  g_index = fuzz::Files().Get(kIndex);
  return built && !g_index.empty();
}

bool OpenArea(int area) {
  dbf::Select(area);
  return dbf::USE(std::string(kTable) + " ALIAS S" + std::to_string(area)) && index::SetIndexTo() &&
         index::Set_Order_To(1);
}

void Operate(int area, int op, fuzz::Input& in) {
  dbf::Select(area);
  dbf::ClearError();
  switch (op) {
    case 0: index::HandleSemaphore(area, SemaphoreAction::kIncRead); break;
    case 1: index::HandleSemaphore(area, SemaphoreAction::kDecRead); break;
    case 2: index::HandleSemaphore(area, SemaphoreAction::kLockSemaphore); break;
    case 3: index::HandleSemaphore(area, SemaphoreAction::kUnlockSemaphore); break;
    case 4: index::SetReadSemaphoreProc(area, true); break;
    case 5: index::SetReadSemaphoreProc(area, false); break;
    case 6: index::SetLockSemaphoreProc(area, true); break;
    case 7: index::SetLockSemaphoreProc(area, false); break;
    case 8: index::TakeInIndexChanges(area); break;
    case 9:
      dbf::GoTop();
      dbf::SKIP(3);
      index::Find("k1");
      break;
    case 10:
      if (dbf::ALock()) {
        dbf::ClearRecord();
        SetRecord(in.Byte());
        dbf::APPEND();
      }
      dbf::Unlock();
      break;
    case 11:
      dbf::GO(1 + in.Byte() % 40);
      if (dbf::RLock()) {
        SetRecord(in.Byte());
        dbf::REPLACE();
      }
      dbf::Unlock();
      break;
    case 12: index::CloseIndexes(); break;
    case 13:
      if (index::IndexAreaOf(area) == nullptr) {
        index::SetIndexTo();
        index::Set_Order_To(1);
      }
      break;
    case 14: {
      index::SemaphoreRecord r;
      index::ReadSemaphoreFile(kSemaphore, &r);
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) std::abort();
  fuzz::Input in(data, size);
  const uint8_t control = in.Byte();
  const size_t length = in.Byte() % 16;
  std::string start;
  for (size_t i = 0; i < length; ++i) start.push_back(static_cast<char>(in.Byte()));

  fuzz::ResetEngine();
  index::SemaphoreSettings& settings = index::CurrentSemaphoreSettings();
  settings.wait_limit_seconds = 1;
  settings.lock_attempts = 3;
  fuzz::Files().Put(kTable, g_table);
  fuzz::Files().Put(kIndex, g_index);
  const bool absent = (control & 2) != 0;
  if (!absent) {
    fuzz::Files().Put(kSemaphore, start);
    if ((control & 1) == 0) fuzz::Files().SetModified(kSemaphore, {2026, 12, 7});
  }

  const unsigned period = control >> 2 & 7;
  fuzz::Files().lock_failure_period = period == 0 ? 0 : period + 1;
  bool raised = true;
  bool overwritten = false;
  try {
    if (!OpenArea(1) || !OpenArea(2)) return fuzz::ResetEngine(), 0;
    for (int steps = 0; steps < 64 && !in.empty(); ++steps) {
      const uint8_t op = in.Byte();
      if ((op & 15) == 15) {
        std::string bytes;
        for (int n = in.Byte() % 8; n > 0; --n) bytes.push_back(static_cast<char>(in.Byte()));
        fuzz::Files().Put(kSemaphore, bytes);
        overwritten = true;
        continue;
      }
      try {
        Operate(1 + (op >> 4 & 1), op & 15, in);
      } catch (const dbf::EVelmorError&) {
        overwritten = true;  // a raised failure may leave a registration behind
      }
    }
    for (int area : {1, 2}) {
      dbf::Select(area);
      index::CloseIndexes();
    }
    raised = false;
  } catch (const dbf::EVelmorError&) {
  }
  // The last one out deletes the file it made.
  if (absent && !raised && !overwritten && fuzz::Files().FileExists(kSemaphore)) std::abort();
  fuzz::ResetEngine();
  return 0;
}
