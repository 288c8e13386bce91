// mw-workload: drives the engine as the application does, without Qt.
//   mw-workload gen DIR N [--seed S] [--quiet]   a data directory of N matters
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gendata.h"
#include "tables.h"

namespace {

constexpr char kUsage[] =
    "usage: mw-workload gen DIR N [--seed S] [--quiet]\n"
    "  gen: writes a data directory of N matters (tables opened exclusively)\n";

int Usage(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "mw-workload: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

bool ParseCount(const char* text, long long* out) {
  char* end = nullptr;
  *out = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && *out >= 0;
}

int Gen(int argc, char** argv) {
  mw::workload::GenerateOptions options;
  long long n = 0;
  if (argc < 2 || !ParseCount(argv[1], &n) || n > 10000000) return Usage("gen needs DIR and a matter count");
  options.dir = argv[0];
  options.matters = static_cast<int>(n);
  for (int i = 2; i < argc; ++i) {
    long long seed = 0;
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc && ParseCount(argv[i + 1], &seed)) {
      options.seed = static_cast<uint64_t>(seed);
      ++i;
    } else if (std::strcmp(argv[i], "--quiet") == 0) {
      options.progress = false;
    } else {
      return Usage((std::string("unknown argument ") + argv[i]).c_str());
    }
  }
  mw::workload::StartEngine();
  return mw::workload::Generate(options);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  if (std::strcmp(argv[1], "gen") == 0) return Gen(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "--help") == 0) return Usage(nullptr) == 2 ? 0 : 0;
  return Usage((std::string("unknown command ") + argv[1]).c_str());
}
