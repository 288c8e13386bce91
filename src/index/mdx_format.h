// The multiple-index file: byte layouts of the file header, the tag table,
// the tag header page (anchor) and the node page.  Pure codecs, no I/O.
//
//   file header  bytes 0-511
//     0  version 2             1  YY MM DD created     4  table name (16, zero padded)
//     20 u16 blocks per page 2 22 u16 page bytes 1024  24 production mark 1
//     25 tag-table entries 48  26 entry length 32      28 tag count
//     32 u32 page hint (see SetPageHint)                44 YY MM DD created again
//   tag table    bytes 512-2047, 48 entries of 32 bytes; entry 0 holds the
//                root of the name tree at byte 17, entries 1..count the tags:
//     0 u32 tag header page   4 name (11, zero padded)  16 left  17 right
//     18 back thread          19 2                      20 key type letter
//   tag header   one 1024-byte page, bytes 0-982 are the anchor:
//     0 u32 root page   8 key format 0x10|0x08 desc|0x40 unique   9 key type
//     12 u16 key length   14 u16 entries per node   16 u16 1 for D keys
//     18 u16 item length  23 unique flag   24 key expression (221)
//     245 has FOR   246 non-empty mark   762 FOR expression (221)
//   node page    1024 bytes: u32 entry count, u32 0, entries of item length
//                (u32 pointer + key + padding), u32 trailing pointer;
//                a trailing pointer of 0 marks a leaf.
//
// Page numbers count 512-byte blocks; every page is 1024 bytes and starts at
// a multiple of 1024.  All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/env.h"

namespace mw::index::mdx {

inline constexpr size_t kBlockSize = 512;
inline constexpr size_t kPageSize = 1024;
inline constexpr size_t kHeaderSize = 2048;
inline constexpr size_t kAnchorSize = 983;
inline constexpr int kTagEntries = 48;
inline constexpr int kMaxTags = 47;
inline constexpr size_t kEntrySize = 32;
inline constexpr size_t kTagTableOffset = 512;
inline constexpr size_t kNameField = 11;   // 10 characters and a zero
inline constexpr size_t kMaxTagName = 10;
inline constexpr int kMaxKeyLength = 100;
inline constexpr size_t kMaxExprText = 220;
inline constexpr size_t kNodeHeader = 8;
inline constexpr size_t kNodeRoom = kPageSize - kNodeHeader - 4;  // 1012
inline constexpr size_t kMinFileSize = 3072;  // header and one page

// Header offsets.
inline constexpr size_t kHdrTagCount = 28;
inline constexpr size_t kHdrPageHint = 32;

// Anchor offsets.
inline constexpr size_t kAncRoot = 0;
inline constexpr size_t kAncFormat = 8;
inline constexpr size_t kAncType = 9;
inline constexpr size_t kAncKeyLength = 12;
inline constexpr size_t kAncPerNode = 14;
inline constexpr size_t kAncDateFlag = 16;
inline constexpr size_t kAncItemLength = 18;
inline constexpr size_t kAncUnique = 23;
inline constexpr size_t kAncKeyExpr = 24;
inline constexpr size_t kAncHasFor = 245;
inline constexpr size_t kAncNonEmpty = 246;
inline constexpr size_t kAncForExpr = 762;

inline constexpr uint8_t kFormatBase = 0x10;
inline constexpr uint8_t kFormatDescending = 0x08;
inline constexpr uint8_t kFormatUnique = 0x40;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint64_t PageOffset(uint32_t page) { return static_cast<uint64_t>(page) * kBlockSize; }

// Item length and entries per node for a key length.
inline size_t ItemLength(size_t key_length) { return (key_length + 3) / 4 * 4 + 4; }
inline size_t EntriesPerNode(size_t key_length) { return kNodeRoom / ItemLength(key_length); }

// --- file header and tag table ----------------------------------------------------

// A new 2048-byte header for the table file's base name (no path, no
// extension; cut to 15 characters) created on today.
void BuildFileHeader(uint8_t* header, const std::string& table_name, const platform::CalendarDate& today);

// The table's base name as the header stores it: the file name without
// directory and extension.
std::string TableBaseName(const std::string& table_file);

int TagCount(const uint8_t* header);
void SetPageHint(uint8_t* header, uint32_t value);

struct TagEntry {
  uint32_t header_page = 0;
  std::string name;  // as stored, without the zero padding
  char key_type = 0;
  uint8_t left = 0, right = 0, back = 0;
};

inline uint8_t* EntryAt(uint8_t* header, int i) { return header + kTagTableOffset + kEntrySize * static_cast<size_t>(i); }
inline const uint8_t* EntryAt(const uint8_t* header, int i) {
  return header + kTagTableOffset + kEntrySize * static_cast<size_t>(i);
}
TagEntry ReadTagEntry(const uint8_t* header, int i);

// Upper-cased (ASCII and ANSI letters) and cut to 10 characters.
std::string StoredTagName(const std::string& name);
// The entry number (1..count) of a tag name, 0 when none.
int FindTag(const uint8_t* header, const std::string& name);
// Enters a tag as the new last entry after removing any entry of the same
// name; false when the table is full.
bool AddTagEntry(uint8_t* header, const std::string& name, uint32_t header_page, char key_type);
// Removes the entry of that name (the last entry moves into its place).
bool RemoveTagEntry(uint8_t* header, const std::string& name);
// Rebuilds the name tree: tag 1 the root, the others inserted in entry order.
void RebuildThreads(uint8_t* header);

// --- anchor (tag header page) -----------------------------------------------------

struct AnchorFields {
  char key_type = 'C';
  uint16_t key_length = 0;
  bool descending = false;
  bool unique = false;
  std::string key_expr;
  std::string for_expr;  // empty: no FOR condition
};
// Fills bytes 0-982 of a zeroed anchor from the fields (root page and
// non-empty mark are set separately).
void FillAnchor(uint8_t* anchor, const AnchorFields& f);

inline uint32_t RootPage(const uint8_t* a) { return Get32(a + kAncRoot); }
inline void SetRootPage(uint8_t* a, uint32_t page) { Put32(a + kAncRoot, page); }
inline bool IsDescending(const uint8_t* a) { return (a[kAncFormat] & kFormatDescending) != 0; }
inline bool IsUnique(const uint8_t* a) { return (a[kAncFormat] & kFormatUnique) != 0; }
inline uint16_t KeyLength(const uint8_t* a) { return Get16(a + kAncKeyLength); }
inline uint16_t StoredItemLength(const uint8_t* a) { return Get16(a + kAncItemLength); }
inline uint16_t StoredPerNode(const uint8_t* a) { return Get16(a + kAncPerNode); }
inline bool HasFor(const uint8_t* a) { return a[kAncHasFor] == 1; }
inline bool NonEmpty(const uint8_t* a) { return a[kAncNonEmpty] != 0; }
inline void SetNonEmpty(uint8_t* a, bool on) { a[kAncNonEmpty] = on ? 1 : 0; }
// A zero-terminated text field of at most 221 bytes.
std::string TextField(const uint8_t* a, size_t offset);
void SetTextField(uint8_t* a, size_t offset, const std::string& text);
inline std::string KeyExprText(const uint8_t* a) { return TextField(a, kAncKeyExpr); }
inline std::string ForExprText(const uint8_t* a) { return HasFor(a) ? TextField(a, kAncForExpr) : std::string(); }

// Sizes a tag can work with: key length 1-100 and the derived sizes as the
// format fixes them.  Damaged anchors fail here before any node is read.
bool AnchorSizesValid(const uint8_t* a);

// Canonical expression text: outside quotes blanks and tabs removed and
// letters upper-cased; both quote characters become '"'.  One blank stays
// where it alone separates two words (names, numbers, .AND. and the like).
std::string CanonicalExpr(const std::string& text);

// --- node page -------------------------------------------------------------------

// A view of one 1024-byte node of a tag with the given key and item length.
class Node {
 public:
  Node(uint8_t* page, size_t key_length, size_t item_length)
      : p_(page), key_length_(key_length), item_length_(item_length) {}
  uint32_t Count() const { return Get32(p_) & 0xFFFF; }
  void SetCount(uint32_t n) { Put32(p_, n); }
  uint8_t* Item(size_t i) const { return p_ + kNodeHeader + i * item_length_; }
  uint32_t Pointer(size_t i) const { return Get32(Item(i)); }
  const uint8_t* Key(size_t i) const { return Item(i) + 4; }
  uint32_t Trailing() const { return Get32(Item(Count())); }
  bool IsLeaf() const { return Trailing() == 0; }
  void Set(size_t i, uint32_t pointer, const uint8_t* key) {
    Put32(Item(i), pointer);
    std::memcpy(Item(i) + 4, key, key_length_);
  }
  void SetTrailing(uint32_t pointer) { Put32(Item(Count()), pointer); }
  // Whether the entry count leaves room for the trailing pointer.
  bool CountValid(size_t per_node) const { return Count() <= per_node; }
  uint8_t* data() const { return p_; }

 private:
  uint8_t* p_;
  size_t key_length_;
  size_t item_length_;
};

}  // namespace mw::index::mdx
