// Key expression evaluation: compile once, evaluate per record.
//
//   BM_Evaluate/<expr>      Evaluate on one record, repeated: the cost of
//                           the evaluation alone.
//   BM_ScanEvaluate/<expr>  GO to each of the records and evaluate there.
//   BM_ScanOnly             the GO loop alone, to subtract from the above.
//
// Each reports allocs_per_eval: heap allocations inside Evaluate (must be 0;
// memo expressions are not measured).  MW_BENCH_RECORDS sets the table size
// (1,000,000 by default).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "bench_sizes.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/recordcodec.h"
#include "index/expr.h"
#include "platform/locale.h"

static std::atomic<long> g_allocations{0};

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace mw;

const char* const kExpressions[] = {"etype + expense", "recno()", "matter", "DTOS(datemarrie)"};

// The expenses table's fields, with the family table's marriage date.
class BenchTable {
 public:
  BenchTable() {
    const char* n = std::getenv("MW_BENCH_RECORDS");
    records_ = n != nullptr ? std::atol(n) : 1000000;
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mwexprbenchXXXXXX";
    dir_ = mkdtemp(templ.data()) != nullptr ? templ : std::string("/tmp");
    dbf::SetRaiseErrors(true);
    dbf::DateStartup(platform::DefaultLocale(), 2026);
    const std::string file = dir_ + "/expenses.dbf";
    dbf::CreateDbf(file, {{"MATTER", 'C', 50, 0}, {"ETYPE", 'C', 25, 0}, {"EXPENSE", 'C', 50, 0},
                          {"AMT", 'N', 12, 2}, {"SETYPE", 'C', 25, 0}, {"DATEMARRIE", 'D', 8, 0}});
    dbf::USE(file + " EXCLUSIVE");
    Fill();
  }
  ~BenchTable() {
    dbf::ShutdownEngine();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  long records() const { return records_; }

 private:
  static const dbf::FieldDef& Def(int i) { return dbf::CurrentTable()->fields[static_cast<size_t>(i)]; }
  void Fill() {
    char text[64];
    for (long r = 1; r <= records_; ++r) {
      dbf::ClearRecord();
      uint8_t* buf = dbf::FieldBuffer();
      std::snprintf(text, sizeof text, "Matter %ld v. Smith", r % 977);
      dbf::SetFieldText(Def(0), buf, text);
      dbf::SetFieldText(Def(1), buf, r % 2 ? "(a) Housing" : "(b) Utilities");
      std::snprintf(text, sizeof text, "Expense item %ld", r % 106);
      dbf::SetFieldText(Def(2), buf, text);
      dbf::SetFieldNumber(Def(3), buf, static_cast<double>(r % 100000) / 100);
      std::snprintf(text, sizeof text, "%02ld/%02ld/%04ld", r % 12 + 1, r % 28 + 1, 1950 + r % 70);
      dbf::SetFieldText(Def(5), buf, text);
      dbf::APPEND();
    }
  }
  long records_ = 0;
  std::string dir_;
};

BenchTable& Table() {
  static BenchTable table;
  return table;
}

void Report(benchmark::State& state, long evaluations, long allocations) {
  state.SetItemsProcessed(evaluations);
  state.counters["allocs_per_eval"] = evaluations ? static_cast<double>(allocations) / evaluations : 0;
}

void BM_Evaluate(benchmark::State& state, const char* text) {
  Table();
  dbf::GO(1);
  index::ExprPtr e(index::AssignExpr(text));
  long evaluations = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(index::Evaluate(e.get()));
    ++evaluations;
  }
  Report(state, evaluations, g_allocations.load() - before);
}

void BM_ScanEvaluate(benchmark::State& state, const char* text) {
  const long records = Table().records();
  index::ExprPtr e(index::AssignExpr(text));
  long evaluations = 0, allocations = 0;
  for (auto _ : state) {
    for (long r = 1; r <= records; ++r) {
      dbf::GO(r);
      const long before = g_allocations.load(std::memory_order_relaxed);
      benchmark::DoNotOptimize(index::Evaluate(e.get()));
      allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    evaluations += records;
  }
  Report(state, evaluations, allocations);
}

void BM_ScanOnly(benchmark::State& state) {
  const long records = Table().records();
  long visits = 0;
  for (auto _ : state) {
    for (long r = 1; r <= records; ++r) {
      dbf::GO(r);
      benchmark::ClobberMemory();
    }
    visits += records;
  }
  state.SetItemsProcessed(visits);
}

int Register() {
  for (const char* text : kExpressions) {
    benchmark::RegisterBenchmark((std::string("BM_Evaluate/") + text).c_str(), BM_Evaluate, text);
  }
  for (const char* text : kExpressions) {
    benchmark::RegisterBenchmark((std::string("BM_ScanEvaluate/") + text).c_str(), BM_ScanEvaluate, text)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("BM_ScanOnly", BM_ScanOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
  return 0;
}

const int kRegistered = Register();

}  // namespace

// Takes the size options scripts/bench gives every program; this one has
// fixed sizes and ignores them.
int main(int argc, char** argv) {
  mw::bench::TakeSizes(&argc, argv, 0, 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
