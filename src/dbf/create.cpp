// CreateDbf: a new table file (and memo file) from a field list.
#include <cstring>
#include <vector>

#include "dbf/error.h"
#include "dbf/memo.h"
#include "dbf/workarea.h"
#include "platform/codepage.h"

namespace mw::dbf {
using namespace internal;

namespace {

bool ValidType(char type, uint8_t version) {
  switch (type) {
    case 'C': case 'D': case 'F': case 'L': case 'M': case 'N': return true;
    case 'B': case 'G': case 'P': return version == 0x8B || version == 0x8C;
    default: return false;
  }
}

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

bool CreateDbf(const std::string& file_in, const std::vector<FieldSpec>& specs, uint8_t version) {
  ClearError();
  const std::string file = WithDefaultExtension(file_in, "dbf");
  if (version != 0x83 && version != 0x8C && version != 0x03) version = 0x8B;
  const bool level7 = version == 0x8C;
  const size_t desc_size = level7 ? 48 : 32;
  const size_t header_len = 32 + (level7 ? 36 : 0) + desc_size * specs.size() + 1;

  bool memo = false;
  bool valid = !specs.empty() && specs.size() <= 255 && header_len <= 0xFFFF;
  uint32_t record_len = 1;
  std::vector<uint8_t> header;
  try {
    header.assign(header_len, 0);
  } catch (const std::bad_alloc&) {
    RecordError(217, "CreateDBF[" + file + "]");
    return false;
  }
  for (size_t i = 0; valid && i < specs.size(); ++i) {
    const FieldSpec& s = specs[i];
    char type = s.type;
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    if (type == 'F' && version == 0x83) type = 'N';
    std::string name = Trim(s.name).substr(0, 10);
    name = ToUpperAscii(name);
    int length = s.length;
    int decimals = (type == 'N' || type == 'F') ? s.decimals : 0;
    switch (type) {
      case 'D': length = 8; break;
      case 'L': length = 1; break;
      case 'M': case 'B': case 'G': case 'P': length = 10; memo = true; break;
      default: break;
    }
    if (name.empty() || !ValidType(type, version) || length <= 0 || length > 255 || decimals < 0 ||
        decimals > 255) {
      valid = false;
      break;
    }
    record_len += static_cast<uint32_t>(length);
    uint8_t* d = header.data() + 32 + (level7 ? 36 : 0) + i * desc_size;
    std::memcpy(d, name.data(), name.size());
    if (level7) {
      d[32] = static_cast<uint8_t>(type);
      d[33] = static_cast<uint8_t>(length);
      d[34] = static_cast<uint8_t>(decimals);
    } else {
      d[11] = static_cast<uint8_t>(type);
      d[16] = static_cast<uint8_t>(length);
      d[17] = static_cast<uint8_t>(decimals);
    }
  }
  if (!valid || record_len > 0xFFFF) {
    RecordError(211, "Invalid dBASE field definition [CreateDBF]");
    return false;
  }
  if (level7) {
    std::memcpy(header.data() + 32, "DBWINWE0", 8);
    header[0] = memo ? 0x8C : 0x04;
  } else if (version == 0x83) {
    header[0] = memo ? 0x83 : 0x03;
  } else {
    header[0] = memo ? 0x8B : 0x03;
  }
  // The language driver mark: our tables keep their text in code page 437,
  // and readers that honour the mark decode it without being told.
  header[29] = platform::kLanguageDriver437;
  PutLe16(header.data() + 8, static_cast<uint32_t>(header_len));
  PutLe16(header.data() + 10, record_len);
  header[header_len - 1] = 0x0D;

  Table t;
  t.file_name = file;
  t.exclusive = true;
  int rc = platform::CurrentEnv()->OpenFile(file, platform::Access::kReadWrite, platform::Share::kExclusive,
                                            platform::Disposition::kCreateAlways, &t.file);
  // A table half written would never open again, and a screen creates a
  // table only when the file is missing: what failed is taken away.
  auto drop = [&file] { platform::CurrentEnv()->DeleteFile(file); };
  if (rc == 0) rc = t.file->WriteAt(0, header.data(), header.size());
  if (rc != 0) {
    const bool created = t.file != nullptr;
    t.file.reset();
    if (created) drop();
    RecordError(static_cast<uint16_t>(rc), "Error writing " + file + ". [CreateDbf]");
    return false;
  }
  std::memcpy(t.header, header.data(), 32);
  t.version = header[0];
  t.header_length = static_cast<uint32_t>(header_len);
  t.record_length = record_len;
  t.rec_count = 0;
  t.state = TableState::kAppended;
  rc = RewriteHeader(t);
  t.file.reset();
  if (rc != 0) {
    drop();
    RecordError(static_cast<uint16_t>(rc), "Error writing " + file + ". [CreateDbf]");
    return false;
  }
  if (memo) {
    std::string memo_file = MemoFileName(file, header[0]);
    rc = CreateMemoFile(memo_file, header[0]);
    if (rc != 0) {
      platform::CurrentEnv()->DeleteFile(memo_file);
      drop();
      RecordError(static_cast<uint16_t>(rc), "Cannot create memo file " + memo_file + " [CreateDbf()]");
      return false;
    }
  }
  return true;
}

}  // namespace mw::dbf
