// The size options every benchmark program takes from scripts/bench:
// --records=N (table and build sizes), --appends=N (appends and seeks) and
// --dir=DIR (where files go; $TMPDIR or /tmp by default).  Each program
// reads the ones it uses; the others are accepted and ignored.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace mw::bench {

struct BenchSizes {
  int64_t records;
  int64_t appends;
  std::string dir;
};

// Takes the size options out of argv (leaving Google Benchmark's own);
// sizes not given keep the defaults passed in.
inline BenchSizes TakeSizes(int* argc, char** argv, int64_t records, int64_t appends) {
  BenchSizes s{records, appends, {}};
  const char* tmp = std::getenv("TMPDIR");
  s.dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--records=", 0) == 0) {
      s.records = std::stoll(a.substr(10));
    } else if (a.rfind("--appends=", 0) == 0) {
      s.appends = std::stoll(a.substr(10));
    } else if (a.rfind("--dir=", 0) == 0) {
      s.dir = a.substr(6);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  return s;
}

}  // namespace mw::bench
