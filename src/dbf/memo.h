// Memo files beside a table.
//
// DBT (types 0x83, 0x8B, 0x8C) and FPT (0xF5), addressed in blocks; block 0
// holds the header.  We write dBASE IV groups: FF FF 08 00, the total length
// including those 8 bytes (u32 LE), then the text.  dBASE III groups (text
// ended by 0x1A) and FoxPro groups (type and length, u32 BE) are read.
// See docs/memo-format.md.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"

namespace mw::dbf {

class MemoFile {
 public:
  std::string file_name;
  std::unique_ptr<platform::File> file;
  uint8_t type = 0x8B;  // 0x83, 0x8B, 0x8C or 0xF5
  uint32_t block_size = 512;
  bool locked = false;
};

// The memo type of a table version: the version for 0x83, 0x8B, 0x8C and
// 0xF5, else 0x8B.
uint8_t MemoTypeOf(uint8_t table_version);
// The table's file name with the extension DBT (FPT for 0xF5), keeping the
// case style of the table's extension.
std::string MemoFileName(const std::string& table_file, uint8_t table_version);
// Writes a new memo file header for the type; 0 or the operating-system code.
int CreateMemoFile(const std::string& path, uint8_t table_version);

}  // namespace mw::dbf
