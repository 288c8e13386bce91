#include "gendata.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <chrono>
#include <cstdio>
#include <memory>

#include "dbf/engine.h"
#include "dbf/error.h"
#include "matter_ops.h"
#include "platform/env.h"
#include "platform/inifile.h"
#include "model/catalogue.h"
#include "model/catalogue_schedules.h"
#include "tables.h"

namespace mw::workload {
namespace {

class Progress {
 public:
  Progress(int total, bool on) : total_(total), on_(on), start_(Clock::now()) {}
  void Step(int done) {
    if (!on_) return;
    const double secs = Seconds();
    if (done != total_ && secs - last_ < 1.0) return;
    last_ = secs;
    const double rate = secs > 0 ? done / secs : 0;
    std::fprintf(stderr, "\rgendata: %d/%d matters (%.0f%%), %.0f s, %.0f matters/s, about %.0f s left   ", done,
                 total_, 100.0 * done / total_, secs, rate, rate > 0 ? (total_ - done) / rate : 0.0);
    if (done == total_) std::fputc('\n', stderr);
  }
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  int total_;
  bool on_;
  Clock::time_point start_;
  double last_ = -1;
};

// Every file of the directory on the disk, also the tables created and
// never written (the engine flushes what it writes as each table closes).
void SyncDirectory(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
  }
}

void WriteMatter(Tables& t, int number, uint64_t seed) {
  Rng rng(MixSeed(seed, static_cast<uint64_t>(number)));
  const MatterFacts m = NewMatter(rng, number);
  CreateGeneral(t.Get("general"), m, rng, true);
  WriteKeyed(t.Get("family"), KeyedTable::kFamily, m, rng, true);
  WriteKeyed(t.Get("income"), KeyedTable::kIncome, m, rng, true);
  WriteDefaultExpenses(t.Get("expenses"), m, &rng, true);
  for (const auto* list : {&model::AssetSchedules(), &model::LiabilitySchedules()}) {
    for (const model::ScheduleDef& s : *list) AddScheduleRecords(t.Get(s.table), s, m, rng, rng.Range(1, 5));
  }
  AddScheduleRecords(t.Get("axfered"), model::TransferSchedule(), m, rng, rng.Range(1, 3));
  WriteKeyed(t.Get("support"), KeyedTable::kSupport, m, rng, true);
}

}  // namespace

int Generate(const GenerateOptions& options) {
  platform::Env* env = platform::CurrentEnv();
  std::string dir = options.dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (env->CreateDirectories(dir) != 0) {
    std::fprintf(stderr, "gendata: cannot create %s\n", dir.c_str());
    return 1;
  }
  const std::string data_path = dir + "/";
  for (const model::TableDef& def : model::Catalogue()) {
    if (env->FileExists(data_path + def.file)) {
      std::fprintf(stderr, "gendata: %s already holds %s; give an empty or new directory\n", dir.c_str(),
                   def.file.c_str());
      return 1;
    }
  }
  if (platform::WriteProfileString(data_path + "qmk.ini", "Database", "Path", data_path) != 0) {
    std::fprintf(stderr, "gendata: cannot write %sqmk.ini\n", data_path.c_str());
    return 1;
  }
  Progress progress(options.matters, options.progress);
  {
    // Bulk loading flushes each file once, as its table closes, instead of
    // after every memo and record: a failed run is simply run again.
    dbf::BulkWrite bulk;
    Tables tables(data_path, true);
    // Every table of the catalogue exists afterwards, as the screens leave them.
    for (const model::TableDef& def : model::Catalogue()) tables.Get(def.key);
    for (int i = 1; i <= options.matters; ++i) {
      WriteMatter(tables, i, options.seed);
      progress.Step(i);
    }
    tables.CloseAll();
    if (!bulk.Finish()) {
      std::fprintf(stderr, "gendata: %s\n", dbf::LastMessage().c_str());
      return 1;
    }
  }
  dbf::ShutdownEngine();
  SyncDirectory(dir);
  if (options.progress) std::fprintf(stderr, "gendata: %d matters in %s in %.1f s\n", options.matters, dir.c_str(), progress.Seconds());
  return 0;
}

}  // namespace mw::workload
