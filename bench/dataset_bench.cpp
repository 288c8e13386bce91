// The dataset component beside the engine it stands on, on the expenses
// layout (matter C 50, etype C 25, expense C 50, amt N 12.2, setype C 25):
//   filtered_count/ours     GetFilteredCount with a matter filter (TTzDbf)
//   filtered_count/engine   the engine's filtered GoTop..EOF walk
//   insert_post/ours        Insert + Post on a shared table (TTzDbf)
//   insert_post/locked      the engine's ALock, APPEND, Unlock
// Sizes: --records=N (default 1000000, 1000 matters), --appends=N (default
// 100000); files go to --dir=DIR (default $TMPDIR or /tmp).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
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

void FilteredCountOurs(benchmark::State& state) {
  const std::string& table = BigTable();
  dataset::TTzDbf ds("BIG");
  ds.TableLanguage = dataset::TTableLanguage::tlOem;
  ds.SetHideDeletedRecs(true);
  ds.SetDbfFileName(table);
  ds.Open();
  ds.SetFilterToCB([](dataset::TTzDbf& d) { return d.FieldByName("matter")->AsString() == kWanted; });
  for (auto _ : state) benchmark::DoNotOptimize(ds.GetFilteredCount());
  ds.Close();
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
    for (int64_t i = 0; i < g_appends; ++i) {
      ds.Insert();
      ds.FieldByName("matter")->SetAsString(MatterName(i));
      ds.FieldByName("expense")->SetAsString("Rent");
      ds.FieldByName("amt")->SetAsFloat(12.5);
      ds.Post();
    }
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
    for (int64_t i = 0; i < g_appends; ++i) {
      dbf::ClearRecord();
      dbf::SetFieldText(f[0], dbf::FieldBuffer(), MatterName(i));
      dbf::SetFieldText(f[2], dbf::FieldBuffer(), "Rent");
      dbf::SetFieldNumber(f[3], dbf::FieldBuffer(), 12.5);
      dbf::ALock();
      dbf::APPEND();
      dbf::Unlock();
    }
    state.PauseTiming();
    dbf::USE("");
    state.ResumeTiming();
  }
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
  benchmark::RegisterBenchmark("filtered_count/engine", FilteredCountEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("insert_post/ours", InsertPostOurs)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("insert_post/locked", InsertPostLocked)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&rest_argc, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dbf::ShutdownEngine();
  std::filesystem::remove(Path("ds_expenses.dbf"));
  std::filesystem::remove(Path("ds_appends.dbf"));
  std::filesystem::remove(Path("ds_locked.dbf"));
  return 0;
}
