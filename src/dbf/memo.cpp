#include "dbf/memo.h"

#include <cstring>
#include <vector>

#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/recordcodec.h"
#include "dbf/workarea.h"
#include "platform/codepage.h"

namespace mw::dbf {
using namespace internal;

namespace {

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

}  // namespace

uint8_t MemoTypeOf(uint8_t v) {
  return (v == 0x83 || v == 0x8B || v == 0x8C || v == 0xF5) ? v : 0x8B;
}

std::string MemoFileName(const std::string& table_file, uint8_t table_version) {
  const bool fpt = MemoTypeOf(table_version) == 0xF5;
  size_t slash = table_file.find_last_of('/');
  size_t dot = table_file.find_last_of('.');
  std::string stem = table_file;
  bool lower = false;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    lower = dot + 1 < table_file.size() && table_file[dot + 1] >= 'a' && table_file[dot + 1] <= 'z';
    stem = table_file.substr(0, dot);
  }
  std::string ext = fpt ? "FPT" : "DBT";
  if (lower) ext = fpt ? "fpt" : "dbt";
  return stem + "." + ext;
}

int CreateMemoFile(const std::string& path, uint8_t table_version) {
  const uint8_t type = MemoTypeOf(table_version);
  std::vector<uint8_t> header;
  if (type == 0x83) {
    header.assign(513, 0);
    header[0] = 1;
    header[512] = 0x1A;
  } else if (type == 0xF5) {
    header.assign(512, 0);
    const uint32_t next = 511 / 512 + 1;
    header[3] = static_cast<uint8_t>(next);
    header[6] = 0x02;  // 512, big-endian
    header[7] = 0x00;
  } else {
    header.assign(24, 0);
    header[0] = 1;
    std::string base = BaseName(path).substr(0, 8);
    std::memcpy(header.data() + 8, base.data(), base.size());
    header[18] = 0x02;
    header[19] = 0x01;
    header[20] = 0x00;  // 512, little-endian
    header[21] = 0x02;
  }
  std::unique_ptr<platform::File> f;
  int rc = platform::CurrentEnv()->OpenFile(path, platform::Access::kReadWrite, platform::Share::kExclusive,
                                            platform::Disposition::kCreateAlways, &f);
  if (rc == 0) rc = f->WriteAt(0, header.data(), header.size());
  return rc;
}

namespace internal {

bool OpenMemoFor(Table& t) {
  auto m = std::make_unique<MemoFile>();
  m->type = MemoTypeOf(t.version);
  m->file_name = MemoFileName(t.file_name, t.version);
  int rc = platform::CurrentEnv()->OpenFile(
      m->file_name, t.read_only ? platform::Access::kReadOnly : platform::Access::kReadWrite,
      t.exclusive ? platform::Share::kExclusive : platform::Share::kDenyNone, platform::Disposition::kOpenExisting,
      &m->file);
  if (rc != 0) {
    RecordError(static_cast<uint16_t>(rc), "Memo file not found: " + m->file_name + " [USE]");
    return false;
  }
  uint8_t head[24] = {};
  size_t got = 0;
  m->file->ReadAt(0, head, sizeof head, &got);
  uint32_t bs = 0;
  if (m->type == 0xF5) {
    bs = got >= 8 ? static_cast<uint32_t>((head[6] << 8) | head[7]) : 0;
  } else if (m->type != 0x83) {
    bs = got >= 22 ? static_cast<uint32_t>(head[20] | (head[21] << 8)) : 0;
  }
  m->block_size = bs == 0 ? 512 : bs;
  t.memo = std::move(m);
  return true;
}

std::string ReadMemoText(WorkArea& a, const FieldDef& f) {
  Table& t = *a.table;
  if (!t.memo) return {};
  int32_t block = GetFieldInt(f, a.buf);
  if (block < 0) block = -block;
  if (block == 0) return {};
  MemoFile& m = *t.memo;
  uint64_t size = 0;
  m.file->Size(&size);
  uint64_t off = static_cast<uint64_t>(block) * m.block_size;
  if (off + 1 >= size) return {};
  uint8_t head[8] = {};
  size_t got = 0;
  m.file->ReadAt(off, head, 8, &got);
  uint64_t start = off, len = 0;
  bool known = false;
  if (m.type == 0xF5) {
    start = off + 8, len = Be32(head + 4), known = true;
  } else if (got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    uint32_t total = Le32(head + 4);
    start = off + 8, len = total >= 8 ? total - 8 : 0, known = true;
  }
  if (start >= size) return {};
  uint64_t avail = size - start;
  if (!known || len > avail) len = avail;
  std::string text(static_cast<size_t>(len), '\0');
  m.file->ReadAt(start, text.data(), text.size(), &got);
  text.resize(got);
  if (!known) {
    size_t end = text.find('\x1A');
    if (end != std::string::npos) text.resize(end);
  }
  if (t.translate_oem) platform::OemToAnsi(text.data(), text.size());
  return text;
}

}  // namespace internal
}  // namespace mw::dbf
