// Writes the seed corpora of the fuzz targets: small sound files made by
// the engine itself (and the two table layouts it only reads, made by hand),
// so that each target starts from inputs that reach deep into its reader.
//   fuzz_seeds DIR    writes DIR/<target>/<name> for every target
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbf/engine.h"
#include "dbf/memo.h"
#include "dbf/recordcodec.h"
#include "fuzz_support.h"
#include "index/index_build.h"

namespace {

using namespace mw;
namespace fs = std::filesystem;

fs::path g_root;

void Save(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_root / target);
  std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const dbf::FieldDef& Def(int n) { return dbf::CurrentTable()->fields.at(static_cast<size_t>(n - 1)); }

// --- tables -------------------------------------------------------------------------

// Every field type, three records (the second deleted), memo text when the
// table has a memo field.
std::string Table(uint8_t version, bool memo) {
  fuzz::ResetEngine();
  std::vector<dbf::FieldSpec> fields = {{"NAME", 'C', 12, 0}, {"AMT", 'N', 10, 2}, {"QTY", 'N', 4, 0},
                                        {"RATE", 'F', 8, 3},  {"WHEN", 'D', 8, 0},  {"OK", 'L', 1, 0}};
  if (memo) fields.push_back({"NOTES", 'M', 10, 0});
  dbf::CreateDbf("/mem/t.dbf", fields, version);
  dbf::USE("/mem/t.dbf EXCLUSIVE");
  const char* names[] = {"Smith", "Jones\x82", ""};
  const char* dates[] = {"02/28/2006", "", "12/31/1999"};
  for (int i = 0; i < 3; ++i) {
    dbf::ClearRecord();
    uint8_t* buf = dbf::FieldBuffer();
    dbf::SetFieldText(Def(1), buf, names[i]);
    dbf::SetFieldNumber(Def(2), buf, i == 2 ? -0.5 : 1250.25 * (i + 1));
    dbf::SetFieldNumber(Def(3), buf, i * 7);
    dbf::SetFieldNumber(Def(4), buf, 3.125 / (i + 1));
    dbf::SetFieldText(Def(5), buf, dates[i]);
    dbf::SetFieldLogical(Def(6), buf, i != 1);
    dbf::APPEND();
    if (memo) {
      dbf::WriteMemo(7, i == 1 ? "" : "memo of " + std::to_string(i));
      dbf::REPLACE();
    }
    if (i == 1) dbf::DeleteRec();
  }
  dbf::USE("");
  return fuzz::Files().Get("/mem/t.dbf");
}

void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// A level-2 table: 521-byte header, 16-byte descriptors, two records.
std::string Level2Table() {
  std::string t(521, '\0');
  t[0] = 0x02;
  Put16(t, 1, 2);  // records
  t[3] = 12;
  t[4] = 8;
  t[5] = 126;
  Put16(t, 6, 1 + 10 + 6 + 8);  // record length
  struct {
    const char* name;
    char type;
    uint8_t length;
    uint8_t decimals;
  } fields[] = {{"NAME", 'C', 10, 0}, {"AMT", 'N', 6, 1}, {"WHEN", 'D', 8, 0}};
  size_t at = 8;
  for (const auto& f : fields) {
    for (size_t i = 0; f.name[i] != 0; ++i) t[at + i] = f.name[i];
    t[at + 11] = f.type;
    t[at + 12] = static_cast<char>(f.length);
    t[at + 15] = static_cast<char>(f.decimals);
    at += 16;
  }
  t[at] = 0x0D;
  t += " Smith       12.520260301";
  t += "*Jones        -3.0        ";
  t += '\x1A';
  return t;
}

void TableSeeds() {
  Save("dbf_fuzz", "plain", Table(0x03, false));
  Save("dbf_fuzz", "memo_dbase4", Table(0x8B, true));
  Save("dbf_fuzz", "memo_dbase3", Table(0x83, true));
  Save("dbf_fuzz", "level7", Table(0x8C, true));
  std::string fox = Table(0x8B, true);
  fox[0] = static_cast<char>(0xF5);
  Save("dbf_fuzz", "foxpro", fox);
  Save("dbf_fuzz", "level2", Level2Table());
  fuzz::ResetEngine();
  dbf::CreateDbf("/mem/e.dbf", {{"MATTER", 'C', 50, 0}});
  Save("dbf_fuzz", "empty", fuzz::Files().Get("/mem/e.dbf"));
}

// --- memo files -----------------------------------------------------------------------

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// A memo file with three memos written by the engine; the input points the
// records at them (and once at block 0).
void MemoSeed(int kind, uint8_t version, const char* memo_path, bool fox) {
  fuzz::ResetEngine();
  dbf::CreateDbf("/mem/m.dbf", {{"NOTES", 'M', 10, 0}}, version);
  if (fox) {
    std::string t = fuzz::Files().Get("/mem/m.dbf");
    t[0] = static_cast<char>(0xF5);
    fuzz::Files().Put("/mem/m.dbf", t);
    std::string m(512, '\0');
    m[3] = 1;
    m[6] = 0x02;
    fuzz::Files().Put(memo_path, m);
  }
  dbf::USE("/mem/m.dbf EXCLUSIVE");
  std::vector<int32_t> blocks;
  const std::string texts[] = {"first memo", std::string(700, 'x') + "\r\nlong one", "caf\xE9"};
  for (const std::string& text : texts) {
    dbf::ClearRecord();
    dbf::WriteMemo(1, text);
    blocks.push_back(dbf::GetFieldInt(Def(1), dbf::FieldBuffer()));
    dbf::APPEND();
  }
  dbf::USE("");
  std::string memo = fuzz::Files().Get(memo_path);
  for (uint8_t control : {static_cast<uint8_t>(kind | 0x30), static_cast<uint8_t>(kind | 0x0C | 0x50)}) {
    std::string input(1, static_cast<char>(control));
    input += Le32(static_cast<uint32_t>(blocks[0])) + Le32(static_cast<uint32_t>(blocks[1])) +
             Le32(static_cast<uint32_t>(blocks[2])) + Le32(0);
    Save("memo_fuzz", "kind" + std::to_string(kind) + "_" + std::to_string(control), input + memo);
  }
}

// A dBASE III file as older programs write it: text ended by 0x1A.
void Dbase3MemoSeed() {
  std::string memo(512, '\0');
  memo[0] = 3;
  memo += "plain old text\x1A\x1A";
  memo.resize(1024, '\0');
  memo += "second\r\nline\x1A";
  std::string input(1, '\x20');
  input += Le32(1) + Le32(2) + Le32(0) + Le32(static_cast<uint32_t>(-1));
  Save("memo_fuzz", "dbase3_terminated", input + memo);
}

void MemoSeeds() {
  MemoSeed(0, 0x83, "/mem/m.dbt", false);
  MemoSeed(1, 0x8B, "/mem/m.dbt", false);
  MemoSeed(2, 0x8B, "/mem/m.fpt", true);
  MemoSeed(3, 0x8C, "/mem/m.dbt", false);
  Dbase3MemoSeed();
}

// --- index files ----------------------------------------------------------------------

void IndexSeeds() {
  fuzz::ResetEngine();
  fuzz::MakeIndexedTable();
  std::string sound = fuzz::Files().Get(fuzz::kIndexedIndex);
  for (char control : {'\0', '\x02', '\x06'}) {
    sound[30] = control;
    Save("mdx_fuzz", "whole_" + std::to_string(control), sound);
  }
  // Edits of the sound file: none, one shared open, a truncation after the
  // first tag header, a root page number bent.
  Save("mdx_fuzz", "edit_none", std::string(1, '\0'));
  Save("mdx_fuzz", "edit_shared", std::string("\x02\0\0", 3));
  Save("mdx_fuzz", "edit_truncate", std::string("\x01\x40\x02", 3));
  Save("mdx_fuzz", "edit_root", std::string("\x00\x00\x00\x00\x0C\x07", 6));
}

// --- semaphore ------------------------------------------------------------------------

void SemaphoreSeeds() {
  // Reads, writes and changes by both areas starting without a file.
  Save("semaphore_fuzz", "fresh", std::string("\x02\x00\x09\x19\x0A\x05\x1B\x03\x07\x14\x15\x16\x17\x08\x18\x0C\x0D\x09", 18));
  // A file left by a crashed process today: a reader registered.
  Save("semaphore_fuzz", "stale_reader", std::string("\x01\x04\x02\x01\x10\x00\x0A\x01\x02\x03\x09\x0C", 12));
  // Yesterday's file with a full count, then damaged while in use.
  Save("semaphore_fuzz", "yesterday", std::string("\x00\x04\xFF\x7F\xFF\xFF\x09\x0F\x03\x01\x00\x00\x0A\x09\x08", 15));
  // The same with every third lock held by another workstation.
  Save("semaphore_fuzz", "lock_failures", std::string("\x0A\x00\x09\x19\x0A\x05\x1B\x03\x07\x14\x15\x16\x17\x08\x18\x0C\x0D\x09", 18));
  // A file shorter than its record.
  Save("semaphore_fuzz", "short", std::string("\x01\x02\x01\x00\x09\x0A\x07", 7));
}

// --- expressions ----------------------------------------------------------------------

void ExpressionSeeds() {
  const std::vector<std::string> seeds = {
      std::string(1, '\0') + "upper(matter) + dtos(datemarrie)",
      "\x01str(amt, 12, 2) + str(qty)",
      "\x02iif(active, 'Y', 'N') + etype",
      "\x06substr(etype, 2, 3) $ 'ousing' .and. .not. deleted()",
      "\x43val(left(matter, 3)) + qty * rate - abs(amt) ** 2",
      "\x81" "dtoc(datemarrie + 30) + cmonth(date()) + notes",
      "\x03" "E->matter = T->matter .or. recno() > 2",
  };
  int n = 0;
  for (const std::string& s : seeds) Save("expr_fuzz", "expr" + std::to_string(++n), s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  g_root = argv[1];
  TableSeeds();
  MemoSeeds();
  IndexSeeds();
  SemaphoreSeeds();
  ExpressionSeeds();
  fuzz::ResetEngine();
  return 0;
}
