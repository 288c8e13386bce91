// mw-workload: drives the engine as the application does, without Qt.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crash_writer.h"
#include "gendata.h"
#include "index/semaphore.h"
#include "model/catalogue.h"
#include "soak_worker.h"
#include "tables.h"

namespace {

constexpr char kUsage[] =
    "usage: mw-workload [--semaphore-wait SECONDS] COMMAND ...\n"
    "  gen DIR N [--seed S] [--quiet]\n"
    "      a data directory of N matters (tables opened exclusively) with a qmk.ini naming it\n"
    "  crash-writer DIR ID SEED [OPERATIONS]\n"
    "      appends and rewrites on the shared general, family and expenses tables until killed;\n"
    "      one line per completed write on stdout\n"
    "  soak DIR ID SECONDS LOG [--seed S] [--app MARROWICK --config QMK.INI]\n"
    "      one workstation's random mix of the application's operations, logged to LOG\n"
    "  tables\n"
    "      the catalogue: one line per table, its key and file name\n"
    "  --semaphore-wait: how long a writer waits for other processes' index reads (default 100)\n";

int Usage(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "mw-workload: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

bool ParseCount(const std::string& text, long long* out) {
  char* end = nullptr;
  *out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && *out >= 0;
}

std::string DataPath(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/";
}

int Gen(const std::vector<std::string>& a) {
  mw::workload::GenerateOptions options;
  long long n = 0;
  if (a.size() < 2 || !ParseCount(a[1], &n) || n > 10000000) return Usage("gen needs DIR and a matter count");
  options.dir = a[0];
  options.matters = static_cast<int>(n);
  for (size_t i = 2; i < a.size(); ++i) {
    long long seed = 0;
    if (a[i] == "--seed" && i + 1 < a.size() && ParseCount(a[i + 1], &seed)) {
      options.seed = static_cast<uint64_t>(seed);
      ++i;
    } else if (a[i] == "--quiet") {
      options.progress = false;
    } else {
      return Usage(("unknown argument " + a[i]).c_str());
    }
  }
  return mw::workload::Generate(options);
}

int CrashWriter(const std::vector<std::string>& a) {
  long long id = 0, seed = 0, ops = 0;
  if (a.size() < 3 || a.size() > 4 || !ParseCount(a[1], &id) || !ParseCount(a[2], &seed) ||
      (a.size() == 4 && !ParseCount(a[3], &ops))) {
    return Usage("crash-writer needs DIR ID SEED [OPERATIONS]");
  }
  return mw::workload::RunCrashWriter(DataPath(a[0]), static_cast<int>(id), static_cast<uint64_t>(seed),
                                      static_cast<long>(ops));
}

int Soak(const std::vector<std::string>& a) {
  mw::workload::SoakOptions o;
  long long id = 0, seconds = 0;
  if (a.size() < 4 || !ParseCount(a[1], &id) || !ParseCount(a[2], &seconds)) {
    return Usage("soak needs DIR ID SECONDS LOG");
  }
  o.data_path = DataPath(a[0]);
  o.id = static_cast<int>(id);
  o.seconds = static_cast<double>(seconds);
  o.log_file = a[3];
  for (size_t i = 4; i < a.size(); i += 2) {
    long long seed = 0;
    if (i + 1 >= a.size()) return Usage(("soak: " + a[i] + " needs a value").c_str());
    if (a[i] == "--seed" && ParseCount(a[i + 1], &seed)) {
      o.seed = static_cast<uint64_t>(seed);
    } else if (a[i] == "--app") {
      o.app = a[i + 1];
    } else if (a[i] == "--config") {
      o.config = a[i + 1];
    } else {
      return Usage(("unknown argument " + a[i]).c_str());
    }
  }
  return mw::workload::RunSoakWorker(o);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t at = 0;
  unsigned wait = 0;
  while (at < args.size() && args[at] == "--semaphore-wait") {
    long long s = 0;
    if (at + 1 >= args.size() || !ParseCount(args[at + 1], &s)) return Usage("--semaphore-wait needs seconds");
    wait = static_cast<unsigned>(s);
    at += 2;
  }
  if (at >= args.size()) return Usage(nullptr);
  const std::string command = args[at];
  const std::vector<std::string> rest(args.begin() + static_cast<long>(at) + 1, args.end());
  if (command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  mw::workload::StartEngine();
  if (wait > 0) mw::index::CurrentSemaphoreSettings().wait_limit_seconds = wait;
  if (command == "gen") return Gen(rest);
  if (command == "crash-writer") return CrashWriter(rest);
  if (command == "soak") return Soak(rest);
  if (command == "tables") {
    for (const mw::model::TableDef& t : mw::model::Catalogue()) std::printf("%s %s\n", t.key.c_str(), t.file.c_str());
    return 0;
  }
  return Usage(("unknown command " + command).c_str());
}
