// A file for tests that stands in for what a test is not about: every call
// succeeds, nothing is kept, a read brings nothing.  A fake overrides only
// the calls its test looks at.
#pragma once

#include "platform/env.h"

namespace mw::testing {

class StubFile : public platform::File {
 public:
  int ReadAt(uint64_t, void*, size_t, size_t* got) override {
    *got = 0;
    return platform::kOk;
  }
  int WriteAt(uint64_t, const void*, size_t) override { return platform::kOk; }
  int Size(uint64_t* size) override {
    *size = 0;
    return platform::kOk;
  }
  int Truncate(uint64_t) override { return platform::kOk; }
  int Flush() override { return platform::kOk; }
  int LockRange(uint64_t, uint64_t) override { return platform::kOk; }
  int UnlockRange(uint64_t, uint64_t) override { return platform::kOk; }
  int ModifiedDate(platform::CalendarDate*) override { return platform::kOk; }
};

}  // namespace mw::testing
