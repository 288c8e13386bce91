/*
 * Runs one soak workstation: RunSoakWorker builds a SoakWorker and calls Step until the deadline
 * passes, and each Step draws one weighted random operation. Each operation opens its own Tables
 * through Screen, does one matter-layer write, and usually logs its line only when TakeMessages
 * reports no refusal. The live_ and deleted_ lists hold the matters this worker made, so deletes,
 * recreates and schedule writes only touch its own matters. Print runs the application in a child
 * process, and failed prints decide the exit status.
 */
#include "soak_worker.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "dataset/tzdbf.h"
#include "matter_ops.h"
#include "model/catalogue.h"
#include "model/catalogue_schedules.h"
#include "tables.h"

namespace mw::workload {
namespace {

// The schedules a screen writes records into with the matter filter.
std::vector<const model::ScheduleDef*> AllSchedules() {
  // Asset schedules come first, then liability schedules, then the transfer schedule, so a given
  // seed always picks the same schedule for the same index.
  std::vector<const model::ScheduleDef*> out;
  for (const auto* list : {&model::AssetSchedules(), &model::LiabilitySchedules()}) {
    for (const model::ScheduleDef& s : *list) out.push_back(&s);
  }
  out.push_back(&model::TransferSchedule());
  return out;
}

class SoakWorker {
 public:
  explicit SoakWorker(const SoakOptions& o)
      : o_(o), rng_(MixSeed(o.seed, static_cast<uint64_t>(o.id))), schedules_(AllSchedules()) {
    // The file is opened for append, and Log writes without a null check, so RunSoakWorker checks
    // LogOpen before any Step.
    log_ = std::fopen(o.log_file.c_str(), "a");
  }
  ~SoakWorker() {
    if (log_ != nullptr) std::fclose(log_);
  }
  bool LogOpen() const { return log_ != nullptr; }
  int failures() const { return failures_; }

  void Step() {
    // With op in 0..99 the shares are: create 12, recreate 2, delete 6, insert 25, rewrite 20,
    // post 15, keyed 12 and print 8. When deleted_ is empty, op 12 or 13 goes to Delete instead.
    // An empty live_ always creates, because every later branch picks from live_.
    const int op = rng_.Range(0, 99);
    if (live_.empty() || op < 12) return Create();
    if (op < 14 && !deleted_.empty()) return Recreate();
    if (op < 20) return Delete();
    if (op < 45) return Insert();
    if (op < 65) return Rewrite();
    if (op < 80) return PostAmounts();
    if (op < 92) return Keyed();
    Print();
  }

 private:
  // Each screen opens its tables when it is created and closes them when
  // it closes: one Tables per operation does the same.
  Tables Screen() { return Tables(o_.data_path, false); }

  void Log(const std::string& line) {
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
  }

  // Logs what the dataset refused since the last call; true when nothing.
  bool Settled(const std::string& what) {
    bool clean = true;
    // The sink is global, so this drains every refusal made since the previous Settled call.
    for (const std::string& m : TakeMessages()) {
      Log("skipped " + what + ": " + m);
      clean = false;
    }
    return clean;
  }

  MatterFacts& AnyLive() { return live_[rng_.Next() % live_.size()]; }

  void Create() {
    // Worker 3's third create gets number 3000003, which keeps numbers apart across workers while
    // each makes fewer than a million.
    MatterFacts m = NewMatter(rng_, o_.id * 1000000 + ++made_);
    Tables t = Screen();
    if (!CreateGeneral(t.Get("general"), m, rng_, false)) return Log("duplicate " + m.name);
    if (!Settled("create")) return;
    Log("append general 1");
    Expenses(t, m);
    live_.push_back(m);
  }

  void Expenses(Tables& t, const MatterFacts& m) {
    const int n = WriteDefaultExpenses(t.Get("expenses"), m, nullptr, false);
    if (Settled("expenses")) {
      if (n > 0) Log("append expenses " + std::to_string(n));
    } else {
      // When the write was refused, how many expense records landed is not known, so the count is
      // logged as unknown.
      Log("append expenses unknown");
    }
  }

  void Recreate() {
    const size_t pick = rng_.Next() % deleted_.size();
    MatterFacts m = deleted_[pick];
    Tables t = Screen();
    if (!CreateGeneral(t.Get("general"), m, rng_, false)) return Log("duplicate " + m.name);
    if (!Settled("recreate")) return;
    Log("restore general 1");
    Expenses(t, m);
    // The matter leaves deleted_ only after a settled create, so a refused recreate can be tried
    // again later.
    deleted_.erase(deleted_.begin() + static_cast<long>(pick));
    live_.push_back(m);
  }

  void Delete() {
    const size_t pick = rng_.Next() % live_.size();
    Tables t = Screen();
    if (!DeleteMatter(t.Get("general"), live_[pick].name)) return Log("missing " + live_[pick].name);
    if (!Settled("delete")) return;
    Log("delete general 1");
    deleted_.push_back(live_[pick]);
    live_.erase(live_.begin() + static_cast<long>(pick));
  }

  void Insert() {
    const model::ScheduleDef& s = *schedules_[rng_.Next() % schedules_.size()];
    Tables t = Screen();
    const int n = rng_.Range(1, 3);
    for (int i = 0; i < n; ++i) {
      // AnyLive is drawn again on each pass, so the up to three records may go to different
      // matters, and each one is logged alone.
      AddScheduleRecords(t.Get(s.table), s, AnyLive(), rng_, 1);
      if (Settled("insert " + s.table)) Log("append " + s.table + " 1");
    }
  }

  void Rewrite() {
    const model::ScheduleDef& s = *schedules_[rng_.Next() % schedules_.size()];
    Tables t = Screen();
    if (RewriteScheduleRecord(t.Get(s.table), s, AnyLive(), rng_) && Settled("rewrite " + s.table)) {
      Log("rewrite " + s.table + " 1");
    }
  }

  void PostAmounts() {
    Tables t = Screen();
    const MatterFacts& m = AnyLive();
    for (int i = rng_.Range(1, 5); i > 0; --i) {
      if (PostExpenseAmount(t.Get("expenses"), m.name, rng_) && Settled("post")) Log("rewrite expenses 1");
    }
  }

  void Keyed() {
    static const std::pair<const char*, KeyedTable> kinds[] = {
        {"family", KeyedTable::kFamily}, {"income", KeyedTable::kIncome}, {"support", KeyedTable::kSupport}};
    const auto& [key, kind] = kinds[rng_.Next() % 3];
    Tables t = Screen();
    dataset::TTzDbf& ds = t.Get(key);
    const MatterFacts& m = AnyLive();
    bool appended = false;
    // WriteKeyed either appends or rewrites, and this hook is how the log line tells which one
    // happened.
    ds.AfterInsert = [&appended](dataset::TTzDbf&) { appended = true; };
    WriteKeyed(ds, kind, m, rng_, false);
    if (Settled(key)) Log(std::string(appended ? "append " : "rewrite ") + key + " 1");
  }

  // Whether the matter has its record in a key-positioned table.
  bool HasKeyed(const char* key, const std::string& matter) {
    Tables t = Screen();
    return model::FindMatter(t.Get(key), matter);
  }

  void Print() {
    if (o_.app.empty()) return;
    const std::string pdf = o_.log_file + ".pdf";
    const std::string name = AnyLive().name;
    // Printing adds the family and income records a matter lacks.
    const bool family = HasKeyed("family", name), income = HasKeyed("income", name);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (std::freopen((o_.log_file + ".print").c_str(), "a", stderr) == nullptr) ::_exit(126);
      ::execl(o_.app.c_str(), o_.app.c_str(), "--config", o_.config.c_str(), "--print-pdf", pdf.c_str(), "--matter",
              name.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    struct stat st {};
    // Success needs exit status 0 and a PDF larger than 1000 bytes.
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ::stat(pdf.c_str(), &st) == 0 && st.st_size > 1000;
    // A child killed by a signal is logged as 128 plus the signal number, so SIGKILL (9) gives
    // 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Log(std::string("print ") + (ok ? "ok " : "failed ") + std::to_string(code) + " " + name);
    if (!ok) ++failures_;
    if (ok && !family) Log("append family 1");
    if (ok && !income) Log("append income 1");
    ::unlink(pdf.c_str());
  }

  SoakOptions o_;
  Rng rng_;
  std::vector<const model::ScheduleDef*> schedules_;
  std::vector<MatterFacts> live_, deleted_;
  FILE* log_ = nullptr;
  int made_ = 0;
  int failures_ = 0;
};

}  // namespace

int RunSoakWorker(const SoakOptions& options) {
  SoakWorker worker(options);
  if (!worker.LogOpen()) {
    std::fprintf(stderr, "soak: cannot write %s\n", options.log_file.c_str());
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  // The seconds value may be fractional, and the last Step can run past the deadline.
  const auto end = Clock::now() + std::chrono::duration<double>(options.seconds);
  while (Clock::now() < end) worker.Step();
  // Only print failures raise failures_. Refused writes are logged but do not affect the result.
  return worker.failures() == 0 ? 0 : 1;
}

}  // namespace mw::workload
