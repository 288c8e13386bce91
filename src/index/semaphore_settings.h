// The semaphore file's lock region and how long its users wait (semaphore.h
// has the protocol; the rebuild lock waits as long).
#pragma once

#include <cstdint>

namespace mw::index {

// The lock region of the semaphore record.
inline constexpr uint64_t kSemaphoreRegionOffset = 1;
inline constexpr uint64_t kSemaphoreRegionLength = 4;

struct SemaphoreSettings {
  // How long a writer waits for registered readers to leave.
  unsigned wait_limit_seconds = 100;
  // Attempts at the region and at the table's lock byte, and the pause
  // between two attempts: about ten seconds in all.
  int lock_attempts = 1001;
  unsigned attempt_pause_ms = 10;
};
SemaphoreSettings& CurrentSemaphoreSettings();

}  // namespace mw::index
