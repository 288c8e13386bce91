// Sharing one index file between processes: the semaphore file beside the
// table and the registrations of reads and writes.
//
//   <table>.@S@   one 4-byte record
//     0  users: work areas that have the index open (logged in)
//     1  readers: registered reads; 1 while a writer holds the index
//     2  u16 change counter, raised at the end of every write
//   Bytes 1-4 are the lock region: a process holds it while it reads and
//   rewrites the record, and a writer holds it for its whole write.
//
// Protocol.  A reader registers (readers + 1) for the length of a movement
// or search, which needs the region for a moment; a writer waits until no
// reader is registered, then keeps the region until its write is done, so
// readers wait while a write is in progress.  Every movement first compares
// the change counter with the last value it saw and re-reads the anchors of
// its tags when another process wrote.  Logging in and out is serialised by
// the table's lock byte (kLockBase).  Nothing here acts for a table opened
// exclusively.  Semaphore failures are reported even while the caller has
// error reporting switched off.
#pragma once

#include <cstdint>
#include <string>

#include "index/semaphore_settings.h"

namespace mw::index {


// The actions of the protocol on a work area (their names appear in
// messages).
enum class SemaphoreAction { kLogin, kLogout, kIncRead, kDecRead, kLockSemaphore, kUnlockSemaphore };
const char* ActionName(SemaphoreAction action);
bool HandleSemaphore(int area, SemaphoreAction action);

// Registrations requested by the work-area layer and the index units:
// enter/leave nest; the outermost pair acts (INCREAD/DECREAD,
// LOCKSEMAPHORE/UNLOCKSEMAPHORE).  False after recording an error.
bool SetReadSemaphoreProc(int area, bool enter);
bool SetLockSemaphoreProc(int area, bool enter);

// The change check: true when another process wrote to the index since we
// last looked; the anchors of the work area's tags are then read again and
// the descent path forgotten.  False when nothing changed or the table is
// not shared.
bool TakeInIndexChanges(int area);

// Takes this process out of every semaphore file it is logged into: its
// readers, a writer's mark and its logins leave the records, so that the
// other workstations go on at once.  For a process about to stop on an
// error, before anything else: it may be called from inside a semaphore
// operation (this process's own locks are taken again at once, so nothing
// waits on itself) and the work areas may be closed afterwards.
void LogOutOfAllSemaphores();

// Whether this process holds the write registration of the work area.
bool HoldsWriteRegistration(int area);

struct SemaphoreRecord {
  uint8_t users = 0;
  uint8_t readers = 0;
  uint16_t counter = 0;
};
// Reads the record of a semaphore file (tests, diagnostics).
bool ReadSemaphoreFile(const std::string& path, SemaphoreRecord* record);

// Brackets a scope with a read registration of the current work area.
class ReadRegistration {
 public:
  explicit ReadRegistration(int area);
  ~ReadRegistration();
  ReadRegistration(const ReadRegistration&) = delete;
  ReadRegistration& operator=(const ReadRegistration&) = delete;

 private:
  int area_;
  bool entered_;
};

}  // namespace mw::index
