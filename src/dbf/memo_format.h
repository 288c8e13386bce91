// The memo file: byte layouts of its header (block 0) and of the header of
// a block group.  Pure codecs, no I/O; docs/memo-format.md describes the
// file, memo.h reads and writes it.
//
//   header     0x8B, 0x8C  0 u32 next available block   4 0
//                          8 base name (8, zero padded)  16 0   18 02 01
//                          20 u16 block size (0: 512)    22 0   24 bytes when new
//              0x83        0 u32 next available block, zeros, 0x1A at 512
//                          (513 bytes when new; block size 512)
//              0xF5        0 u32 BE next available block   4 0
//                          6 u16 BE block size (0: 512)    512 bytes when new
//   group      at block n x block size:
//              dBASE IV    FF FF 08 00, u32 length counting these 8 bytes, text
//              FoxPro      u32 BE record type (1: text), u32 BE text length, text
//              dBASE III   no header: the text up to the first 0x1A (read only)
//   free chain (0x8B, 0x8C) a released group starts with the u32 number of
//              the next free group and its u32 length in blocks.
// Integers are little-endian unless marked BE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mw::dbf {

inline constexpr uint32_t kDefaultMemoBlockSize = 512;
inline constexpr size_t kMemoHeaderRead = 24;  // enough for every block size field
inline constexpr size_t kGroupHeaderSize = 8;
// The end of the free chain we write: nothing relies on it, allocation
// always takes the file length.
inline constexpr uint32_t kUnknownNextBlock = 0x7FFFFFFF;

// The header of a new memo file of that memo type for a table file whose
// name without directory and extension is base_name.
std::vector<uint8_t> EncodeMemoHeader(uint8_t memo_type, const std::string& base_name);
// The block size the header names (got: bytes read of it).
uint32_t DecodeMemoBlockSize(uint8_t memo_type, const uint8_t* header, size_t got);
// The next-available-block field (bytes 0-3) of that memo type.
void EncodeNextBlock(uint8_t memo_type, uint32_t next, uint8_t out[4]);

// True when a group starts with the dBASE IV signature FF FF 08 00.
bool IsGroupSignature(const uint8_t* p);

struct GroupHeader {
  uint64_t text_offset = 0;  // from the group's start: 8, or 0 for dBASE III
  int64_t length = 0;        // text bytes; -1: up to the first 0x1A
};
// What a group's first bytes (got of them, at most 8) say about its text.
GroupHeader DecodeGroupHeader(uint8_t memo_type, const uint8_t* head, size_t got);
// The 8-byte header of a group holding text_length bytes of text.
void EncodeGroupHeader(uint8_t memo_type, uint32_t text_length, uint8_t out[kGroupHeaderSize]);

}  // namespace mw::dbf
