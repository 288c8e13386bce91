// Index builds over a table in the expenses layout (matter C 50, etype C 25,
// expense C 50, amt N 12.2, setype C 25), each beside SQLite building the
// same index over the same rows in the same run:
//   index_key/*    a tag on etype + expense (75-byte keys); SQLite: CREATE
//                  INDEX on the expression etype || expense
//   index_recno/*  a tag on recno() (12-byte number keys); SQLite: CREATE
//                  INDEX on an integer column holding the record number
// Each of ours is a whole MakeIndex (a fresh file, sort through temporary
// runs, tree written); SQLite's index is dropped between iterations.
// Sizes: --records=N (default 1000000); files go to --dir=DIR (default
// $TMPDIR or /tmp).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_sizes.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/recordcodec.h"
#include "index/index_build.h"
#include "platform/locale.h"

namespace {

using namespace mw;

struct Sizes {
  int64_t records = 1000000;
  std::string dir;
};
Sizes g_sizes;

const char* const kTypes[] = {"(a) Housing", "(b) Utilities", "(c) Food", "(d) Clothing", "(e) Laundry",
                              "(f) Insurance", "(g) Unreimbursed medical", "(h) Household maintenance",
                              "(i) Household help", "(j) Automotive", "(k) Educational", "(l) Recreational",
                              "(m) Income taxes", "(n) Miscellaneous"};

struct Row {
  std::string matter, etype, expense, setype;
  double amt;
};

Row MakeRow(int64_t i, std::mt19937& rng) {
  char matter[32], expense[64];
  std::snprintf(matter, sizeof matter, "Matter %04d", static_cast<int>(i % 1000));
  std::snprintf(expense, sizeof expense, "Expense item %07u", static_cast<unsigned>(rng() % 5000000));
  const char* type = kTypes[rng() % (sizeof kTypes / sizeof kTypes[0])];
  return Row{matter, type, expense, type, static_cast<double>(rng() % 1000000) / 100};
}

std::string Path(const std::string& name) { return g_sizes.dir + "/" + name; }

const dbf::FieldDef& Def(const char* name) {
  return dbf::CurrentTable()->fields.at(static_cast<size_t>(dbf::FieldNo(name) - 1));
}

// The table for our builds, open exclusively in work area 1, and the same
// rows in SQLite.
struct Data {
  sqlite3* db = nullptr;
  bool ready = false;
  std::string error;
};

Data& Setup() {
  static Data data;
  static bool once = false;
  if (once) return data;
  once = true;
  dbf::SetReportErrors(false);
  const std::string table = Path("index_bench.dbf");
  const std::string sqlite_file = Path("index_bench.sqlite");
  std::error_code ec;
  std::filesystem::remove(table, ec);
  std::filesystem::remove(Path("index_bench.MDX"), ec);
  std::filesystem::remove(sqlite_file, ec);
  if (!dbf::CreateDbf(table, {{"matter", 'C', 50, 0}, {"etype", 'C', 25, 0}, {"expense", 'C', 50, 0},
                              {"amt", 'N', 12, 2}, {"setype", 'C', 25, 0}}) ||
      !dbf::Select(1) || !dbf::USE(table + " EXCLUSIVE")) {
    data.error = "cannot create the table";
    return data;
  }
  if (sqlite3_open(sqlite_file.c_str(), &data.db) != SQLITE_OK) {
    data.error = "cannot open SQLite";
    return data;
  }
  sqlite3_exec(data.db,
               "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;"
               "CREATE TABLE expenses(matter TEXT, etype TEXT, expense TEXT, amt REAL, setype TEXT, recno INTEGER);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(data.db, "INSERT INTO expenses VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  std::mt19937 rng(2026);
  uint8_t* buf = dbf::FieldBuffer();
  for (int64_t i = 0; i < g_sizes.records; ++i) {
    const Row r = MakeRow(i, rng);
    dbf::ClearRecord();
    dbf::SetFieldText(Def("MATTER"), buf, r.matter);
    dbf::SetFieldText(Def("ETYPE"), buf, r.etype);
    dbf::SetFieldText(Def("EXPENSE"), buf, r.expense);
    dbf::SetFieldNumber(Def("AMT"), buf, r.amt);
    dbf::SetFieldText(Def("SETYPE"), buf, r.setype);
    if (!dbf::APPEND()) {
      data.error = "append failed";
      return data;
    }
    sqlite3_bind_text(insert, 1, r.matter.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, r.etype.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, r.expense.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 4, r.amt);
    sqlite3_bind_text(insert, 5, r.setype.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 6, i + 1);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(data.db, "COMMIT;", nullptr, nullptr, nullptr);
  dbf::FlushFile();
  data.ready = true;
  return data;
}

void BuildOurs(benchmark::State& state, const char* expression) {
  Data& d = Setup();
  if (!d.ready) return state.SkipWithError(d.error.c_str());
  for (auto _ : state) {
    if (!index::MakeIndex({index::TagDefinition{"KEY", expression, "", false, false}}, "index_bench")) {
      state.SkipWithError(("MakeIndex failed: " + dbf::LastMessage()).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * g_sizes.records);
}

void BuildSqlite(benchmark::State& state, const char* columns) {
  Data& d = Setup();
  if (!d.ready) return state.SkipWithError(d.error.c_str());
  const std::string create = std::string("CREATE INDEX bench_key ON expenses(") + columns + ")";
  for (auto _ : state) {
    char* error = nullptr;
    if (sqlite3_exec(d.db, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      state.SkipWithError(error != nullptr ? error : "CREATE INDEX failed");
      sqlite3_free(error);
      return;
    }
    state.PauseTiming();
    sqlite3_exec(d.db, "DROP INDEX bench_key", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * g_sizes.records);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::BenchSizes sizes = bench::TakeSizes(&argc, argv, g_sizes.records, 0);
  g_sizes.records = sizes.records;
  g_sizes.dir = sizes.dir;
  dbf::DateStartup(platform::DefaultLocale(), 2026);
  auto twice = [](benchmark::internal::Benchmark* b) { b->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime(); };
  twice(benchmark::RegisterBenchmark("index_key/ours", BuildOurs, "etype + expense"));
  twice(benchmark::RegisterBenchmark("index_key/sqlite", BuildSqlite, "etype || expense"));
  twice(benchmark::RegisterBenchmark("index_recno/ours", BuildOurs, "recno()"));
  twice(benchmark::RegisterBenchmark("index_recno/sqlite", BuildSqlite, "recno"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dbf::ShutdownEngine();
  if (Setup().db != nullptr) sqlite3_close(Setup().db);
  std::error_code ec;
  for (const char* f : {"index_bench.dbf", "index_bench.MDX", "index_bench.sqlite"}) std::filesystem::remove(Path(f), ec);
  return 0;
}
