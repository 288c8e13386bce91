// Record and file locking between workstations.
//
// Lock ranges (byte-range locks that fail at once, on offsets far beyond the
// data so that reading is never blocked):
//   table file  kLockBase                  1 byte   the index semaphore's table byte
//               kLockBase + 1              1 byte   the append lock
//               kLockBase + header length + (n - 1) x record length,
//                                          record length bytes: record n
//   memo file   offset 10                  1 byte   memo writes
// A work area holds either the append lock (state 2) or a list of record
// locks, most recent first (state 3).  Locks are held only for the moment of
// a write; no lock is held while a user edits.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/env.h"

namespace mw::dbf {

inline constexpr uint64_t kLockBase = 0x40000000;
inline constexpr uint64_t kAppendLockOffset = kLockBase + 1;
inline constexpr uint64_t kFileLockLength = 0x3FFFFFFF;
inline constexpr uint64_t kMemoLockOffset = 10;
inline constexpr int kMemoLockAttempts = 11;

struct LockSettings {
  bool network_locking = true;
  int retry_count = 0;
  int retry_wait_seconds = 0;
  // Asked after the last attempt; true starts counting again.
  std::function<bool()> retry_callback;
  int record_lock_limit = 0;  // 0: no limit
};

LockSettings& CurrentLockSettings();

// 0 or the operating-system code; nothing happens with network locking off.
int LockRegion(platform::File* file, uint64_t offset, uint64_t length);
int UnlockRegion(platform::File* file, uint64_t offset, uint64_t length);
// LockRegion with the retry policy; true when the lock was had.
bool LockWithRetries(platform::File* file, uint64_t offset, uint64_t length);

bool RLock();
bool ALock();
bool IsLocked(int64_t n);
bool UnlockRec(int64_t n);  // n > 0: record n; -1 oldest; -2 most recent; -3 all
bool Unlock();

}  // namespace mw::dbf
