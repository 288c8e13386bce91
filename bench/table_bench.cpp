// Table engine benchmarks on the expenses layout (matter C 50, etype C 25,
// expense C 50, amt N 12.2, setype C 25), each beside a peer doing the same
// work in the same run:
//   append_exclusive/*    all records appended to an exclusively opened table
//                         (ours; xbase64)
//   count_filter/*        records of one matter counted from the top to the
//                         end through a filter (ours: Set_Filter_ToCB over a
//                         shared table; xbase64; one pread per record)
//   append_locked/*       appends to a shared table, each under its own
//                         append lock, in one bulk scope flushed at its end
//                         (ours; the same appends exclusively)
//   append_locked_memo/*  the same with a 200-character memo per record
// Sizes: --records=N (default 1000000, 1000 matters) and --appends=N
// (default 100000); files go to --dir=DIR (default $TMPDIR or /tmp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <xbase64/xbase64.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/memo.h"
#include "dbf/recordcodec.h"
#include "platform/locale.h"

// xbase64 3.1.2 reads 4-byte header fields into 8-byte longs on LP64 and
// keeps the garbage upper bytes; these definitions take precedence over the
// library's own.
xbLong xbXBase::GetLong(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}
xbULong xbXBase::GetULong(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

namespace {

using namespace mw;

struct Sizes {
  int64_t records = 1000000;
  int64_t appends = 100000;
  std::string dir;
};
Sizes g_sizes;

constexpr int kMatters = 1000;
const std::vector<dbf::FieldSpec> kExpenses = {
    {"matter", 'C', 50, 0}, {"etype", 'C', 25, 0}, {"expense", 'C', 50, 0}, {"amt", 'N', 12, 2}, {"setype", 'C', 25, 0}};

std::string MatterName(int64_t i) {
  char b[32];
  std::snprintf(b, sizeof b, "Matter %04d", static_cast<int>(i % kMatters));
  return b;
}

std::string Path(const std::string& name) { return g_sizes.dir + "/" + name; }

void Remove(const std::string& table) {
  std::error_code ec;
  std::filesystem::remove(table, ec);
  std::filesystem::remove(dbf::MemoFileName(table, 0x8B), ec);
}

// --- our engine ----------------------------------------------------------------

struct Fields {
  const dbf::FieldDef *matter, *etype, *expense, *amt, *setype;
  int memo = 0;
};

Fields OurFields() {
  const auto& f = dbf::CurrentTable()->fields;
  Fields out{&f[0], &f[1], &f[2], &f[3], &f[4]};
  if (f.size() > 5) out.memo = 6;
  return out;
}

void FillOurs(const Fields& f, int64_t i) {
  uint8_t* buf = dbf::FieldBuffer();
  dbf::SetFieldText(*f.matter, buf, MatterName(i));
  dbf::SetFieldText(*f.etype, buf, "(a) Housing");
  dbf::SetFieldText(*f.expense, buf, "Mortgage or rent " + std::to_string(i));
  dbf::SetFieldNumber(*f.amt, buf, static_cast<double>(i % 100000) + 0.25);
  dbf::SetFieldText(*f.setype, buf, "monthly");
}

void CreateOurs(const std::string& table, bool memo) {
  Remove(table);
  std::vector<dbf::FieldSpec> fields = kExpenses;
  if (memo) fields.push_back({"notes", 'M', 10, 0});
  dbf::CreateDbf(table, fields);
}

void OpenOurs(const std::string& table, bool exclusive) {
  dbf::UseOptions o;
  o.translate_oem = true;
  dbf::USE(table + (exclusive ? " EXCLUSIVE" : ""), nullptr, 0, o);
}

// Appends n records; locked: each under its own append lock.
// Either way the writes are bulk work, flushed once at the end, as the
// peer does not flush at all.
void AppendOurs(int64_t n, bool locked, const std::string& memo_text) {
  Fields f = OurFields();
  dbf::BulkWrite bulk;
  for (int64_t i = 0; i < n; ++i) {
    if (locked && !dbf::ALock()) std::abort();
    dbf::ClearRecord();
    FillOurs(f, i);
    if (f.memo != 0) dbf::WriteMemo(f.memo, memo_text);
    dbf::APPEND();
    if (locked) dbf::Unlock();
  }
  if (!bulk.Finish()) std::abort();
}

// --- xbase64 -------------------------------------------------------------------

// A dBASE III header with correct descriptors (xbase64's own CreateDatabase
// writes zero lengths on LP64).
void CreatePeerTable(const std::string& table) {
  Remove(table);
  const size_t header_length = 32 + 32 * kExpenses.size() + 1;
  size_t record_length = 1;
  for (const auto& f : kExpenses) record_length += static_cast<size_t>(f.length);
  std::vector<unsigned char> h(header_length + 1, 0);
  h[0] = 0x03;
  h[1] = 126, h[2] = 1, h[3] = 1;
  h[8] = static_cast<unsigned char>(header_length), h[9] = static_cast<unsigned char>(header_length >> 8);
  h[10] = static_cast<unsigned char>(record_length), h[11] = static_cast<unsigned char>(record_length >> 8);
  for (size_t i = 0; i < kExpenses.size(); ++i) {
    unsigned char* d = &h[32 + 32 * i];
    std::string name = kExpenses[i].name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::memcpy(d, name.data(), name.size());
    d[11] = static_cast<unsigned char>(kExpenses[i].type);
    d[16] = static_cast<unsigned char>(kExpenses[i].length);
    d[17] = static_cast<unsigned char>(kExpenses[i].decimals);
  }
  h[header_length - 1] = 0x0D;
  h[header_length] = 0x1A;
  FILE* out = std::fopen(table.c_str(), "wb");
  std::fwrite(h.data(), 1, h.size(), out);
  std::fclose(out);
}

void AppendPeer(xbDbf& db, int64_t n) {
  char amt[32];
  for (int64_t i = 0; i < n; ++i) {
    db.BlankRecord();
    db.PutField(xbShort{0}, MatterName(i).c_str());
    db.PutField(xbShort{1}, "(a) Housing");
    db.PutField(xbShort{2}, ("Mortgage or rent " + std::to_string(i)).c_str());
    std::snprintf(amt, sizeof amt, "%.2f", static_cast<double>(i % 100000) + 0.25);
    db.PutField(xbShort{3}, amt);
    db.PutField(xbShort{4}, "monthly");
    if (db.AppendRecord() != XB_NO_ERROR) std::abort();
  }
}

// --- the big table the counts read ------------------------------------------------

const std::string& CountTable() {
  static std::string table;
  if (table.empty()) {
    table = Path("bench_count.dbf");
    CreateOurs(table, false);
    OpenOurs(table, true);
    AppendOurs(g_sizes.records, false, "");
    dbf::USE("");
  }
  return table;
}

std::string Padded(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

struct MatterFilter {
  const dbf::FieldDef* matter;
  std::string key;  // padded to the field width
};

bool PassesMatter(void* context, int) {
  auto* m = static_cast<MatterFilter*>(context);
  const uint8_t* p = dbf::FieldBuffer() + m->matter->buf_offset;
  return std::memcmp(p + 1, m->key.data(), m->key.size()) == 0;
}

void CheckCount(benchmark::State& state, int64_t count) {
  if (count != g_sizes.records / kMatters) state.SkipWithError("wrong count");
  state.counters["records"] = static_cast<double>(g_sizes.records);
  state.SetItemsProcessed(g_sizes.records);
}

// --- benchmarks -------------------------------------------------------------------

void AppendExclusiveOurs(benchmark::State& state) {
  const std::string table = Path("bench_append_ours.dbf");
  for (auto _ : state) {
    state.PauseTiming();
    CreateOurs(table, false);
    state.ResumeTiming();
    OpenOurs(table, true);
    AppendOurs(g_sizes.records, false, "");
    dbf::USE("");
  }
  state.SetItemsProcessed(state.iterations() * g_sizes.records);
  Remove(table);
}

void AppendExclusivePeer(benchmark::State& state) {
  const std::string table = Path("bench_append_xbase.dbf");
  for (auto _ : state) {
    state.PauseTiming();
    CreatePeerTable(table);
    state.ResumeTiming();
    xbXBase x;
    xbDbf db(&x);
    if (db.OpenDatabase(table.c_str()) != XB_NO_ERROR) std::abort();
    db.AutoLockOff();
    AppendPeer(db, g_sizes.records);
    db.CloseDatabase();
  }
  state.SetItemsProcessed(state.iterations() * g_sizes.records);
  Remove(table);
}

void CountFilterOurs(benchmark::State& state) {
  const std::string& table = CountTable();
  for (auto _ : state) {
    OpenOurs(table, false);
    MatterFilter m{OurFields().matter, Padded(MatterName(123), 50)};
    dbf::Set_Filter_ToCB(PassesMatter, &m);
    int64_t count = 0;
    for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) ++count;
    dbf::USE("");
    CheckCount(state, count);
  }
}

void CountFilterPeer(benchmark::State& state) {
  const std::string& table = CountTable();
  const std::string key = Padded(MatterName(123), 50);
  for (auto _ : state) {
    xbXBase x;
    xbDbf db(&x);
    if (db.OpenDatabase(table.c_str()) != XB_NO_ERROR) std::abort();
    db.AutoLockOff();
    int64_t count = 0;
    for (xbShort rc = db.GetFirstRecord(); rc == XB_NO_ERROR; rc = db.GetNextRecord()) {
      if (std::memcmp(db.GetRecordBuf() + 1, key.data(), key.size()) == 0) ++count;
    }
    db.CloseDatabase();
    CheckCount(state, count);
  }
}

void CountFilterPread(benchmark::State& state) {
  const std::string& table = CountTable();
  const std::string key = Padded(MatterName(123), 50);
  for (auto _ : state) {
    int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char head[32];
    if (::pread(fd, head, 32, 0) != 32) std::abort();
    const size_t header_length = head[8] | (head[9] << 8), record_length = head[10] | (head[11] << 8);
    const int64_t n = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<int64_t>(head[7]) << 24);
    std::vector<char> rec(record_length);
    int64_t count = 0;
    for (int64_t i = 0; i < n; ++i) {
      if (::pread(fd, rec.data(), record_length, static_cast<off_t>(header_length + i * record_length)) !=
          static_cast<ssize_t>(record_length)) {
        std::abort();
      }
      if (std::memcmp(rec.data() + 1, key.data(), key.size()) == 0) ++count;
    }
    ::close(fd);
    CheckCount(state, count);
  }
}

void AppendLocked(benchmark::State& state, bool locked, bool memo) {
  const std::string table = Path(memo ? "bench_locked_memo.dbf" : "bench_locked.dbf");
  const std::string text(200, 'm');
  for (auto _ : state) {
    state.PauseTiming();
    CreateOurs(table, memo);
    state.ResumeTiming();
    OpenOurs(table, !locked);
    AppendOurs(g_sizes.appends, locked, text);
    dbf::USE("");
  }
  state.SetItemsProcessed(state.iterations() * g_sizes.appends);
  Remove(table);
}

void ParseSizes(int* argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  g_sizes.dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--records=", 0) == 0) {
      g_sizes.records = std::stoll(a.substr(10));
    } else if (a.rfind("--appends=", 0) == 0) {
      g_sizes.appends = std::stoll(a.substr(10));
    } else if (a.rfind("--dir=", 0) == 0) {
      g_sizes.dir = a.substr(6);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  ParseSizes(&argc, argv);
  dbf::DateStartup(platform::DefaultLocale(), 2026);
  auto once = [](benchmark::internal::Benchmark* b) { b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime(); };
  once(benchmark::RegisterBenchmark("append_exclusive/ours", AppendExclusiveOurs));
  once(benchmark::RegisterBenchmark("append_exclusive/xbase64", AppendExclusivePeer));
  for (const char* who : {"ours", "xbase64", "pread"}) {
    auto* fn = std::string(who) == "ours" ? CountFilterOurs : std::string(who) == "xbase64" ? CountFilterPeer
                                                                                           : CountFilterPread;
    benchmark::RegisterBenchmark((std::string("count_filter/") + who).c_str(), fn)
        ->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  for (bool memo : {false, true}) {
    std::string name = memo ? "append_locked_memo/" : "append_locked/";
    once(benchmark::RegisterBenchmark((name + "ours").c_str(), AppendLocked, true, memo));
    once(benchmark::RegisterBenchmark((name + "exclusive").c_str(), AppendLocked, false, memo));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove(Path("bench_count.dbf"), ec);
  return 0;
}
