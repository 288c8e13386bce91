#include "dbf/memo_format.h"

#include <cstring>

#include "platform/coding.h"

namespace mw::dbf {
namespace {

constexpr uint8_t kGroupSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint32_t kFoxTextRecord = 1;

}  // namespace

std::vector<uint8_t> EncodeMemoHeader(uint8_t memo_type, const std::string& base_name) {
  std::vector<uint8_t> header;
  if (memo_type == 0x83) {
    header.assign(513, 0);
    platform::PutLe32(header.data(), 1);
    header[512] = 0x1A;
  } else if (memo_type == 0xF5) {
    header.assign(512, 0);
    platform::PutBe32(header.data(), 1);
    header[6] = static_cast<uint8_t>(kDefaultMemoBlockSize >> 8);
    header[7] = static_cast<uint8_t>(kDefaultMemoBlockSize & 0xFF);
  } else {
    header.assign(24, 0);
    platform::PutLe32(header.data(), 1);
    const std::string base = base_name.substr(0, 8);
    std::memcpy(header.data() + 8, base.data(), base.size());
    header[18] = 0x02;
    header[19] = 0x01;
    header[20] = static_cast<uint8_t>(kDefaultMemoBlockSize & 0xFF);
    header[21] = static_cast<uint8_t>(kDefaultMemoBlockSize >> 8);
  }
  return header;
}

uint32_t DecodeMemoBlockSize(uint8_t memo_type, const uint8_t* header, size_t got) {
  uint32_t size = 0;
  if (memo_type == 0xF5) {
    size = got >= 8 ? static_cast<uint32_t>((header[6] << 8) | header[7]) : 0;
  } else if (memo_type != 0x83) {
    size = got >= 22 ? platform::Le16(header + 20) : 0;
  }
  return size == 0 ? kDefaultMemoBlockSize : size;
}

void EncodeNextBlock(uint8_t memo_type, uint32_t next, uint8_t out[4]) {
  if (memo_type == 0xF5) {
    platform::PutBe32(out, next);
  } else {
    platform::PutLe32(out, next);
  }
}

bool IsGroupSignature(const uint8_t* p) { return std::memcmp(p, kGroupSignature, 4) == 0; }

GroupHeader DecodeGroupHeader(uint8_t memo_type, const uint8_t* head, size_t got) {
  GroupHeader g;
  if (memo_type == 0xF5) {
    g.text_offset = kGroupHeaderSize;
    g.length = got == kGroupHeaderSize ? platform::Be32(head + 4) : 0;
  } else if (got == kGroupHeaderSize && IsGroupSignature(head)) {
    const uint32_t total = platform::Le32(head + 4);
    g.text_offset = kGroupHeaderSize;
    g.length = total > kGroupHeaderSize ? total - kGroupHeaderSize : 0;
  } else {
    g.text_offset = 0;
    g.length = -1;
  }
  return g;
}

void EncodeGroupHeader(uint8_t memo_type, uint32_t text_length, uint8_t out[kGroupHeaderSize]) {
  if (memo_type == 0xF5) {
    platform::PutBe32(out, kFoxTextRecord);
    platform::PutBe32(out + 4, text_length);
  } else {
    std::memcpy(out, kGroupSignature, 4);
    platform::PutLe32(out + 4, text_length + static_cast<uint32_t>(kGroupHeaderSize));
  }
}

}  // namespace mw::dbf
