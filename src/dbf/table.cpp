#include "dbf/table.h"

#include <cstring>

#include "dbf/memo.h"
#include "platform/codepage.h"

namespace mw::dbf {

Table::Table() = default;
Table::~Table() = default;

bool AcceptedVersion(uint8_t v) {
  switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x83: case 0x8B: case 0x8C: case 0xF5: return true;
    default: return false;
  }
}

bool IsLevel7(uint8_t v) { return v == 0x04 || v == 0x8C; }

uint32_t FieldBufferSize(const FieldDef& f) {
  switch (f.type) {
    case 'C': return f.length + 1u;
    case 'D': return 11;
    case 'N':
    case 'F': return f.decimals > 0 ? 8 : 4;
    case 'L': return 1;
    default: return 4;  // M
  }
}

size_t LayoutFields(std::vector<FieldDef>* fields) {
  uint32_t offset = 1, buf_offset = 1;
  for (FieldDef& f : *fields) {
    f.offset = offset;
    f.buf_offset = buf_offset;
    f.buf_size = FieldBufferSize(f);
    offset += f.length;
    buf_offset += f.buf_size;
  }
  return buf_offset;
}

int DecodeDescriptors(uint8_t version, const uint8_t* area, size_t size, size_t count,
                      std::vector<FieldDef>* fields, std::string* bad_name, char* bad_type) {
  fields->clear();
  size_t width = 32, name_len = 11, type_at = 11, len_at = 16, dec_at = 17, start = 0;
  if (version == 0x02) {
    width = 16, type_at = 11, len_at = 12, dec_at = 15;
  } else if (IsLevel7(version)) {
    width = 48, name_len = 32, type_at = 32, len_at = 33, dec_at = 34, start = 36;
  }
  for (size_t i = 0; i < count; ++i) {
    size_t at = start + i * width;
    if (at >= size) break;
    const uint8_t* d = area + at;
    if (d[0] == 0x0D) {
      if (i == 0) return 222;
      break;
    }
    if (at + width > size) break;
    FieldDef f;
    size_t n = 0;
    while (n < name_len && n < 11 && d[n] != 0) ++n;
    f.name = platform::AnsiUpper(std::string_view(reinterpret_cast<const char*>(d), n));
    char type = static_cast<char>(d[type_at]);
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    if (type == 'B' || type == 'G' || type == 'P') type = 'M';
    f.type = type;
    f.length = d[len_at];
    f.decimals = (type == 'N' || type == 'F') ? d[dec_at] : 0;
    if (std::strchr("CDFLMN", type) == nullptr || type == '\0') {
      *bad_name = f.name;
      *bad_type = static_cast<char>(d[type_at]);
      return 211;
    }
    fields->push_back(std::move(f));
  }
  return 0;
}

}  // namespace mw::dbf
