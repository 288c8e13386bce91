// The Env the engine tests run under: the real disk with a fixed "today",
// and on request a virtual clock, so that a test of a wait (lock patience,
// the semaphore's time limit) takes no real time.  Files, locks and other
// processes stay real.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/env.h"

namespace mw::testing {

class FixedDateEnv : public platform::EnvWrapper {
 public:
  FixedDateEnv() : EnvWrapper(platform::PosixEnv()) {}
  platform::CalendarDate Today() override { return today; }
  platform::CalendarDate today{2026, 12, 8};

  // From now on TickMs counts only the engine's sleeps, which return at
  // once after moving the clock on.
  void UseVirtualClock() { virtual_clock_ = true; }
  // Runs fn (once) when the virtual clock reaches `ms` after now: what
  // another workstation does at that moment of the wait.
  void At(uint64_t ms, std::function<void()> fn) { events_.emplace(now_ms_ + ms, std::move(fn)); }
  uint64_t VirtualMs() const { return now_ms_; }

  uint64_t TickMs() override { return virtual_clock_ ? now_ms_ : EnvWrapper::TickMs(); }
  void SleepMs(unsigned ms) override {
    if (!virtual_clock_) return EnvWrapper::SleepMs(ms);
    now_ms_ += ms;
    while (!events_.empty() && events_.begin()->first <= now_ms_) {
      std::function<void()> fn = std::move(events_.begin()->second);
      events_.erase(events_.begin());
      fn();
    }
  }

 private:
  bool virtual_clock_ = false;
  uint64_t now_ms_ = 0;
  std::multimap<uint64_t, std::function<void()>> events_;
};

}  // namespace mw::testing
