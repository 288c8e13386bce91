#include "index/mdx_format.h"

#include <algorithm>

#include "platform/codepage.h"

namespace mw::index::mdx {

std::string TableBaseName(const std::string& table_file) {
  size_t slash = table_file.find_last_of("/\\:");
  std::string base = slash == std::string::npos ? table_file : table_file.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

void BuildFileHeader(uint8_t* h, const std::string& table_name, const platform::CalendarDate& today) {
  std::memset(h, 0, kHeaderSize);
  const uint8_t yy = static_cast<uint8_t>(today.year - 1900);
  const uint8_t mm = static_cast<uint8_t>(today.month);
  const uint8_t dd = static_cast<uint8_t>(today.day);
  h[0] = 2;
  h[1] = h[44] = yy;
  h[2] = h[45] = mm;
  h[3] = h[46] = dd;
  // The name field holds 16 bytes including its terminating zero.
  std::memcpy(h + 4, table_name.data(), std::min<size_t>(table_name.size(), 15));
  Put16(h + 20, kPageSize / kBlockSize);
  Put16(h + 22, kPageSize);
  h[24] = 1;
  h[25] = kTagEntries;
  h[26] = kEntrySize;
}

int TagCount(const uint8_t* h) { return std::min<int>(h[kHdrTagCount], kMaxTags); }

void SetPageHint(uint8_t* h, uint32_t value) { Put32(h + kHdrPageHint, value); }

TagEntry ReadTagEntry(const uint8_t* h, int i) {
  const uint8_t* e = EntryAt(h, i);
  TagEntry t;
  t.header_page = Get32(e);
  t.name.assign(reinterpret_cast<const char*>(e + 4), strnlen(reinterpret_cast<const char*>(e + 4), kNameField));
  t.left = e[16];
  t.right = e[17];
  t.back = e[18];
  t.key_type = static_cast<char>(e[20]);
  return t;
}

std::string StoredTagName(const std::string& name) {
  return platform::AnsiUpper(name.substr(0, std::min(name.size(), kMaxTagName)));
}

int FindTag(const uint8_t* h, const std::string& name) {
  const std::string wanted = StoredTagName(name);
  uint8_t field[kNameField] = {};
  std::memcpy(field, wanted.data(), wanted.size());
  for (int i = 1; i <= TagCount(h); ++i) {
    if (std::memcmp(EntryAt(h, i) + 4, field, kNameField) == 0) return i;
  }
  return 0;
}

bool RemoveTagEntry(uint8_t* h, const std::string& name) {
  const int i = FindTag(h, name);
  if (i == 0) return false;
  const int last = TagCount(h);
  if (i != last) std::memcpy(EntryAt(h, i), EntryAt(h, last), kEntrySize);
  std::memset(EntryAt(h, last), 0, kEntrySize);
  h[kHdrTagCount] = static_cast<uint8_t>(last - 1);
  RebuildThreads(h);
  return true;
}

bool AddTagEntry(uint8_t* h, const std::string& name, uint32_t header_page, char key_type) {
  RemoveTagEntry(h, name);
  const int count = TagCount(h);
  if (count >= kMaxTags) return false;
  uint8_t* e = EntryAt(h, count + 1);
  std::memset(e, 0, kEntrySize);
  Put32(e, header_page);
  const std::string stored = StoredTagName(name);
  std::memcpy(e + 4, stored.data(), stored.size());
  e[19] = 2;
  e[20] = static_cast<uint8_t>(key_type);
  h[kHdrTagCount] = static_cast<uint8_t>(count + 1);
  RebuildThreads(h);
  return true;
}

void RebuildThreads(uint8_t* h) {
  const int count = TagCount(h);
  for (int i = 1; i <= count; ++i) {
    uint8_t* e = EntryAt(h, i);
    e[16] = e[17] = e[18] = 0;
  }
  EntryAt(h, 0)[17] = count > 0 ? 1 : 0;
  for (int i = 2; i <= count; ++i) {
    const uint8_t* name = EntryAt(h, i) + 4;
    int node = 1;
    for (;;) {
      uint8_t* at = EntryAt(h, node);
      // Smaller names go left, equal and greater ones right.
      const bool left = std::memcmp(at + 4, name, kNameField) > 0;
      uint8_t& next = at[left ? 16 : 17];
      if (next == 0) {
        next = static_cast<uint8_t>(i);
        EntryAt(h, i)[18] = static_cast<uint8_t>(node);
        break;
      }
      node = next;
    }
  }
}

// --- anchor ----------------------------------------------------------------------

std::string TextField(const uint8_t* a, size_t offset) {
  const char* p = reinterpret_cast<const char*>(a + offset);
  return std::string(p, strnlen(p, kMaxExprText + 1));
}

void SetTextField(uint8_t* a, size_t offset, const std::string& text) {
  std::memset(a + offset, 0, kMaxExprText + 1);
  std::memcpy(a + offset, text.data(), std::min(text.size(), kMaxExprText));
}

void FillAnchor(uint8_t* a, const AnchorFields& f) {
  a[kAncFormat] = static_cast<uint8_t>(kFormatBase | (f.descending ? kFormatDescending : 0) |
                                       (f.unique ? kFormatUnique : 0));
  a[kAncType] = static_cast<uint8_t>(f.key_type);
  Put16(a + kAncKeyLength, f.key_length);
  Put16(a + kAncPerNode, static_cast<uint16_t>(EntriesPerNode(f.key_length)));
  Put16(a + kAncDateFlag, f.key_type == 'D' ? 1 : 0);
  Put16(a + kAncItemLength, static_cast<uint16_t>(ItemLength(f.key_length)));
  a[kAncUnique] = f.unique ? 1 : 0;
  SetTextField(a, kAncKeyExpr, f.key_expr);
  if (!f.for_expr.empty()) {
    a[kAncHasFor] = 1;
    SetTextField(a, kAncForExpr, f.for_expr);
  }
}

bool AnchorSizesValid(const uint8_t* a) {
  const uint16_t len = KeyLength(a);
  return len >= 1 && len <= kMaxKeyLength && StoredItemLength(a) == ItemLength(len);
}

namespace {

// Characters of names, numbers and the dotted words (.AND., .T.).
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

}  // namespace

std::string CanonicalExpr(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  bool blank = false;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
        c = '"';
      }
      out += c;
    } else if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    } else {
      // A blank between two words is all that separates them:
      // "flag .OR. amt" must not become the one name FLAG.OR.AMT.
      if (blank && !out.empty() && IsWordChar(out.back()) && IsWordChar(c)) out += ' ';
      if (c == '"' || c == '\'') {
        quote = c;
        out += '"';
      } else {
        out += platform::AnsiUpper(c);
      }
    }
    blank = false;
  }
  return out;
}

}  // namespace mw::index::mdx
