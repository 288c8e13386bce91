// Fuzzes opening an index file and walking its tags.  An input of 2048
// bytes or more is the whole file; a shorter one edits a sound file built at
// start-up (four tags of every key type, one with a FOR condition, trees of
// two levels): byte 0 bit 0 truncates the file at the offset in bytes 1-2,
// then every 3 bytes are a 16-bit offset and the byte to put there.  Each
// run opens the file for the table, and when that works walks, checks and
// lists every tag, then closes with the anchors written back.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/recordcodec.h"
#include "index/index_build.h"
#include "index/index_open.h"
#include "index/verify.h"
#include "platform/env.h"
#include "platform/locale.h"

namespace {

using namespace mw;

std::string g_table;
std::string g_index;
std::string g_sound;

const dbf::FieldDef& Def(const char* name) {
  return dbf::CurrentTable()->fields.at(static_cast<size_t>(dbf::FieldNo(name) - 1));
}

bool Setup() {
  dbf::SetReportErrors(false);
  dbf::DateStartup(platform::DefaultLocale(), 2026);
  char dir[] = "/tmp/mwmdxfuzzXXXXXX";
  if (mkdtemp(dir) == nullptr) return false;
  g_table = std::string(dir) + "/t.dbf";
  g_index = std::string(dir) + "/t.MDX";
  if (!dbf::CreateDbf(g_table, {{"NAME", 'C', 12, 0}, {"AMT", 'N', 10, 2}, {"WHEN", 'D', 8, 0}})) return false;
  if (!dbf::USE(g_table + " EXCLUSIVE")) return false;
  for (int i = 0; i < 150; ++i) {
    dbf::ClearRecord();
    uint8_t* buf = dbf::FieldBuffer();
    dbf::SetFieldText(Def("NAME"), buf, "n" + std::to_string(i * 7919 % 101));
    dbf::SetFieldNumber(Def("AMT"), buf, (i * 37 % 200) - 100.25);
    char date[16];
    std::snprintf(date, sizeof date, "03/%02d/2026", 1 + i % 28);
    dbf::SetFieldText(Def("WHEN"), buf, i % 9 == 0 ? "" : date);
    if (!dbf::APPEND()) return false;
  }
  const bool built = index::MakeIndex({{"NAME", "name", "", false, false},
                                       {"AMT", "amt", "amt > 0", true, false},
                                       {"WHEN", "when", "", false, true},
                                       {"BOTH", "name + str(amt, 10, 2)", "", false, false}});
  std::ifstream in(g_index, std::ios::binary);
  g_sound.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return built && !g_sound.empty();
}

std::string FileFor(const uint8_t* data, size_t size) {
  if (size >= 2048) return std::string(reinterpret_cast<const char*>(data), size);
  std::string file = g_sound;
  size_t i = 0;
  if (size >= 3 && (data[0] & 1) != 0) {
    const size_t at = static_cast<size_t>(data[1] | (data[2] << 8)) * 4;
    if (at < file.size()) file.resize(at);
  }
  i = 3;
  for (; i + 3 <= size && !file.empty(); i += 3) {
    const size_t at = static_cast<size_t>(data[i] | (data[i + 1] << 8)) % file.size();
    file[at] = static_cast<char>(data[i + 2]);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) abort();
  {
    std::ofstream out(g_index, std::ios::binary | std::ios::trunc);
    const std::string file = FileFor(data, size);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  dbf::ClearError();
  std::vector<std::string> lines;
  index::ReadTagLines(g_index, &lines);
  if (index::SetIndexTo()) {
    index::IndexArea* ia = index::IndexAreaOf();
    for (index::OpenTag* tag : ia->TagsInFileOrder()) {
      index::LeafWalk(*tag, [](uint32_t, const uint8_t*) { return true; });
      index::VerifyTag(*tag);
      tag->anchor_changed = true;
    }
    index::TagLines();
    std::vector<uint32_t> records;
    index::RecordsInTagOrder("NAME", &records);
  }
  index::CloseIndexes();
  return 0;
}
