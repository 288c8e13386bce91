// The dataset component beside the engine it stands on, on the expenses
// layout (matter C 50, etype C 25, expense C 50, amt N 12.2, setype C 25):
//   filtered_count/ours     GetFilteredCount with the matter filter as the
//                           screens install it (TTzDbf, TextEquals)
//   filtered_count/asstring the same filter written AsString() == matter
//   filtered_count/engine   the engine's filtered GoTop..EOF walk
//   filtered_count/sqlite   SELECT count(*) ... WHERE matter = ? over the
//                           same rows in SQLite (no index)
//   insert_post/ours        Insert + Post on a shared table (TTzDbf)
//   insert_post/locked      the engine's ALock, APPEND, Unlock
//                           (both in one bulk scope, flushed at its end)
//   post/ours               a screen's post: Edit + Post of one record whose
//                           two index keys change, shared table of 1,000
//                           records, on the disk when Post returns
//   post/sqlite             the same UPDATE in its own transaction,
//                           journal_mode=WAL, synchronous=FULL (durable too)
//   memo_append/ours        Insert + Post with a 200-character memo, shared,
//                           in one bulk scope (one flush at the end)
//   memo_append/nomemo      the same without the memo
//   memo_append/flushed     with the memo, each post flushed (no bulk scope)
//   import_10k/ours         10,000 rows with a memo and two tags, as
//                           marrowick-db import writes them (bulk scope)
// Sizes: --records=N (default 1000000, 1000 matters), --appends=N (default
// 100000); files go to --dir=DIR (default $TMPDIR or /tmp).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "dataset/tzdbf.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/recordcodec.h"

namespace {

using namespace mw;

int64_t g_records = 1000000;
int64_t g_appends = 100000;
std::string g_dir;

const std::vector<std::string> kFieldLines = {"matter, C, 50, 0", "etype, C, 25, 0", "expense, C, 50, 0",
                                              "amt, N, 12, 2", "setype, C, 25, 0"};
const std::vector<dbf::FieldSpec> kFields = {
    {"matter", 'C', 50, 0}, {"etype", 'C', 25, 0}, {"expense", 'C', 50, 0}, {"amt", 'N', 12, 2}, {"setype", 'C', 25, 0}};
const char kWanted[] = "Matter 0007";

std::string Path(const std::string& name) { return g_dir + "/" + name; }

std::string MatterName(int64_t i) {
  char b[32];
  std::snprintf(b, sizeof b, "Matter %04d", static_cast<int>(i % 1000));
  return b;
}

// The big table, made once with exclusive appends.
const std::string& BigTable() {
  static std::string path;
  if (!path.empty()) return path;
  path = Path("ds_expenses.dbf");
  std::filesystem::remove(path);
  dbf::CreateDbf(path, kFields, 0x03);
  dbf::Select(1);
  dbf::USE(path + " EXCLUSIVE");
  const auto& f = dbf::CurrentTable()->fields;
  for (int64_t i = 0; i < g_records; ++i) {
    dbf::ClearRecord();
    dbf::SetFieldText(f[0], dbf::FieldBuffer(), MatterName(i));
    dbf::SetFieldText(f[1], dbf::FieldBuffer(), "(a) Housing");
    dbf::SetFieldText(f[2], dbf::FieldBuffer(), "Rent");
    dbf::SetFieldNumber(f[3], dbf::FieldBuffer(), 100.25);
    dbf::APPEND();
  }
  dbf::USE("");
  return path;
}

// GetFilteredCount on the big table under a filter.
void CountUnder(benchmark::State& state, dataset::TTzDbf::FilterCallback filter) {
  const std::string& table = BigTable();
  dataset::TTzDbf ds("BIG");
  ds.TableLanguage = dataset::TTableLanguage::tlOem;
  ds.SetHideDeletedRecs(true);
  ds.SetDbfFileName(table);
  ds.Open();
  ds.SetFilterToCB(std::move(filter));
  for (auto _ : state) benchmark::DoNotOptimize(ds.GetFilteredCount());
  ds.Close();
}

// The matter filter as the screens install it (model::MatterFilter).
void FilteredCountOurs(benchmark::State& state) {
  CountUnder(state, [](dataset::TTzDbf& d) { return d.FieldByName("matter")->TextEquals(kWanted); });
}

// The same with a filter that makes each record's text first.
void FilteredCountAsString(benchmark::State& state) {
  CountUnder(state, [](dataset::TTzDbf& d) { return d.FieldByName("matter")->AsString() == kWanted; });
}

const dbf::FieldDef* g_matter = nullptr;
bool EngineFilter(void*, int) {
  const uint8_t* p = dbf::FieldBuffer() + g_matter->buf_offset + 1;
  return std::memcmp(p, kWanted, sizeof kWanted - 1) == 0 && p[sizeof kWanted - 1] == ' ';
}

void FilteredCountEngine(benchmark::State& state) {
  const std::string& table = BigTable();
  dbf::Select(2);
  dbf::UseOptions oem;
  oem.translate_oem = true;
  dbf::USE(table + " ALIAS WALK", nullptr, 0, oem);
  dbf::SetIgnoreDel(true);
  g_matter = &dbf::CurrentTable()->fields[0];
  dbf::Set_Filter_ToCB(EngineFilter, nullptr);
  for (auto _ : state) {
    uint32_t n = 0;
    for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) ++n;
    benchmark::DoNotOptimize(n);
  }
  dbf::USE("");
}

void FilteredCountSqlite(benchmark::State& state) {
  const std::string file = Path("ds_expenses.sqlite");
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return state.SkipWithError("cannot open SQLite");
  sqlite3_exec(db, "CREATE TABLE expenses (matter TEXT, etype TEXT, expense TEXT, amt REAL, setype TEXT)", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO expenses VALUES (?, '(a) Housing', 'Rent', 100.25, '')", -1, &st, nullptr);
  for (int64_t i = 0; i < g_records; ++i) {
    const std::string m = MatterName(i);
    sqlite3_bind_text(st, 1, m.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "SELECT count(*) FROM expenses WHERE matter = ?", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, kWanted, -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW) state.SkipWithError(sqlite3_errmsg(db));
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::filesystem::remove(file);
}

std::string Fresh(const char* name) {
  std::string path = Path(name);
  std::filesystem::remove(path);
  dbf::CreateDbf(path, kFields, 0x03);
  return path;
}

void InsertPostOurs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    dataset::TTzDbf ds("APPENDS");
    ds.DbfFields = kFieldLines;
    ds.SetDbfFileName(Fresh("ds_appends.dbf"));
    ds.Open();
    state.ResumeTiming();
    dbf::BulkWrite bulk;
    for (int64_t i = 0; i < g_appends; ++i) {
      ds.Insert();
      ds.FieldByName("matter")->SetAsString(MatterName(i));
      ds.FieldByName("expense")->SetAsString("Rent");
      ds.FieldByName("amt")->SetAsFloat(12.5);
      ds.Post();
    }
    bulk.Finish();
    state.PauseTiming();
    ds.Close();
    state.ResumeTiming();
  }
}

void InsertPostLocked(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    dbf::Select(3);
    dbf::USE(Fresh("ds_locked.dbf") + " ALIAS LOCKED");
    const auto& f = dbf::CurrentTable()->fields;
    state.ResumeTiming();
    dbf::BulkWrite bulk;
    for (int64_t i = 0; i < g_appends; ++i) {
      dbf::ClearRecord();
      dbf::SetFieldText(f[0], dbf::FieldBuffer(), MatterName(i));
      dbf::SetFieldText(f[2], dbf::FieldBuffer(), "Rent");
      dbf::SetFieldNumber(f[3], dbf::FieldBuffer(), 12.5);
      dbf::ALock();
      dbf::APPEND();
      dbf::Unlock();
    }
    bulk.Finish();
    state.PauseTiming();
    dbf::USE("");
    state.ResumeTiming();
  }
}

// --- what flushing costs --------------------------------------------------------

const std::vector<std::string> kIndexLines = {"MATTER,F,F,matter", "", "AMT,F,F,amt", ""};
constexpr int kPostRecords = 1000;
const std::string kMemoText(200, 'm');

// A shared table through TTzDbf, its production index built at open.
void OpenShared(dataset::TTzDbf& ds, const char* file, bool memo) {
  // A fresh table each time: its memo and index files go with it, as a
  // table is never made over a memo file left without it.
  const std::filesystem::path table = Path(file);
  for (const char* ext : {".dbf", ".dbt", ".DBT", ".MDX", ".mdx"}) {
    std::filesystem::path companion = table;
    std::filesystem::remove(companion.replace_extension(ext));
  }
  ds.DbfFields = kFieldLines;
  if (memo) ds.DbfFields.push_back("notes, M, 10, 0");
  ds.IndexList = kIndexLines;
  ds.ShowProgress = false;
  ds.SetDbfFileName(Path(file));
  ds.Open();
}

void InsertOne(dataset::TTzDbf& ds, int64_t i, bool memo) {
  ds.Insert();
  ds.FieldByName("matter")->SetAsString(MatterName(i));
  ds.FieldByName("expense")->SetAsString("Rent " + std::to_string(i));
  ds.FieldByName("amt")->SetAsFloat(static_cast<double>(i % 5000) + 0.25);
  if (memo) ds.FieldByName("notes")->SetAsString(kMemoText);
  ds.Post();
}

void PostOurs(benchmark::State& state) {
  dataset::TTzDbf ds("POSTS");
  OpenShared(ds, "ds_posts.dbf", false);
  {
    dbf::BulkWrite bulk;
    for (int64_t i = 0; i < kPostRecords; ++i) InsertOne(ds, i, false);
  }
  int64_t k = 0;
  for (auto _ : state) {
    ds.SetRecNo(k % kPostRecords + 1);
    ds.Edit();
    ds.FieldByName("matter")->SetAsString(MatterName(k + 7));
    ds.FieldByName("amt")->SetAsFloat(static_cast<double>(k % 977) + 0.5);
    ds.Post();
    ++k;
  }
  ds.Close();
  std::filesystem::remove(Path("ds_posts.dbf"));
  std::filesystem::remove(Path("ds_posts.MDX"));
}

void PostSqlite(benchmark::State& state) {
  const std::string file = Path("ds_posts.sqlite");
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(file + end);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return state.SkipWithError("cannot open SQLite");
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
               "CREATE TABLE expenses(matter TEXT, etype TEXT, expense TEXT, amt REAL, setype TEXT);"
               "CREATE INDEX by_matter ON expenses(matter); CREATE INDEX by_amt ON expenses(amt);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO expenses VALUES (?, '', ?, ?, '')", -1, &st, nullptr);
  for (int64_t i = 0; i < kPostRecords; ++i) {
    const std::string m = MatterName(i), e = "Rent " + std::to_string(i);
    sqlite3_bind_text(st, 1, m.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, e.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, static_cast<double>(i % 5000) + 0.25);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "UPDATE expenses SET matter = ?, amt = ? WHERE rowid = ?", -1, &st, nullptr);
  int64_t k = 0;
  for (auto _ : state) {
    const std::string m = MatterName(k + 7);
    sqlite3_bind_text(st, 1, m.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 2, static_cast<double>(k % 977) + 0.5);
    sqlite3_bind_int64(st, 3, k % kPostRecords + 1);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(st);
    ++k;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(file + end);
}

// One append per iteration; the bulk scope's flush at the end is timed too.
void MemoAppend(benchmark::State& state, bool memo, bool bulk) {
  dataset::TTzDbf ds("MEMOS");
  OpenShared(ds, "ds_memos.dbf", memo);
  int64_t i = 0;
  {
    std::unique_ptr<dbf::BulkWrite> scope(bulk ? new dbf::BulkWrite : nullptr);
    for (auto _ : state) InsertOne(ds, i++, memo);
    if (scope && !scope->Finish()) state.SkipWithError("flush failed");
  }
  ds.Close();
  state.SetItemsProcessed(state.iterations());
  for (const char* f : {"ds_memos.dbf", "ds_memos.dbt", "ds_memos.MDX"}) std::filesystem::remove(Path(f));
}

void Import10k(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    dataset::TTzDbf ds("IMPORT");
    OpenShared(ds, "ds_import.dbf", true);
    state.ResumeTiming();
    dbf::BulkWrite bulk;
    for (int64_t i = 0; i < 10000; ++i) InsertOne(ds, i, true);
    if (!bulk.Finish()) state.SkipWithError("flush failed");
    state.PauseTiming();
    ds.Close();
    state.ResumeTiming();
  }
  for (const char* f : {"ds_import.dbf", "ds_import.dbt", "ds_import.MDX"}) std::filesystem::remove(Path(f));
}

bool TakeFlag(const char* arg, const char* name, std::string* out) {
  size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *out = arg + n + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  g_dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string v;
    if (TakeFlag(argv[i], "--records", &v)) {
      g_records = std::stoll(v);
    } else if (TakeFlag(argv[i], "--appends", &v)) {
      g_appends = std::stoll(v);
    } else if (TakeFlag(argv[i], "--dir", &v)) {
      g_dir = v;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_argc = static_cast<int>(rest.size());
  dbf::DateStartup(platform::DefaultLocale(), 2026);
  dbf::SetRaiseErrors(true);
  benchmark::RegisterBenchmark("filtered_count/ours", FilteredCountOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("filtered_count/asstring", FilteredCountAsString)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("filtered_count/engine", FilteredCountEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("filtered_count/sqlite", FilteredCountSqlite)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("insert_post/ours", InsertPostOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("insert_post/locked", InsertPostLocked)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("post/ours", PostOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("post/sqlite", PostSqlite)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("memo_append/ours", MemoAppend, true, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("memo_append/nomemo", MemoAppend, false, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("memo_append/flushed", MemoAppend, true, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("import_10k/ours", Import10k)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&rest_argc, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dbf::ShutdownEngine();
  std::filesystem::remove(Path("ds_expenses.dbf"));
  std::filesystem::remove(Path("ds_appends.dbf"));
  std::filesystem::remove(Path("ds_locked.dbf"));
  return 0;
}
