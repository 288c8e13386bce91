// Reading a stretch block by block with helper threads reading ahead: the
// caller gets every block in file order with the file's own bytes, nothing
// after a block that came back failed or short, a reader dropped half way
// stops its helpers, and a caller does not wait for a slow helper.  Large
// stretches start the helpers, so that a thread sanitizer build watches them.
#include "platform/block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/stub_file.h"

namespace mw::platform {
namespace {

// A file in memory that any thread may read; a read that covers fail_at
// fails.  Records which threads read it.
class SharedMemFile : public testing::StubFile {
 public:
  SharedMemFile(std::string bytes, uint64_t fail_at) : bytes_(std::move(bytes)), fail_at_(fail_at) {}
  int ReadAt(uint64_t off, void* buf, size_t n, size_t* got) override {
    const bool helper = std::this_thread::get_id() != caller;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      readers_.insert(std::this_thread::get_id());
      if (!helper) ++caller_reads_;
    }
    if (helper && helper_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(helper_delay_ms));
    *got = 0;
    if (fail_at_ >= off && fail_at_ < off + n) return kDiskReadError;
    if (off >= bytes_.size()) return kOk;
    *got = std::min<size_t>(n, bytes_.size() - off);
    std::memcpy(buf, bytes_.data() + off, *got);
    return kOk;
  }
  int Size(uint64_t* size) override {
    *size = bytes_.size();
    return kOk;
  }

  int CallerReads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return caller_reads_;
  }
  const std::thread::id caller = std::this_thread::get_id();
  int helper_delay_ms = 0;  // each read on another thread takes this long

  bool ReadOffThread(std::thread::id caller) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(readers_.begin(), readers_.end(), [&](std::thread::id id) { return id != caller; });
  }

 private:
  const std::string bytes_;
  const uint64_t fail_at_;
  std::mutex mutex_;
  std::set<std::thread::id> readers_;
  int caller_reads_ = 0;
};

// Bytes that differ from block to block and within each block.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  return s;
}

constexpr uint64_t kNoFailure = ~uint64_t{0};
constexpr size_t kMB = 1 << 20;
constexpr size_t kBlock = 23831 * 11;  // whole records of a table, not a power of two

TEST(BlockReader, HandsOutEveryBlockInOrderUpToAFailedOrShortOne) {
  const struct {
    const char* what;
    size_t file_bytes;
    uint64_t offset;
    uint64_t length;
    size_t block;
    size_t helpers;
    uint64_t fail_at;
    bool helped;  // read ahead on helper threads
  } cases[] = {
      {"short stretch: on the caller's thread", 2 * kMB, 1025, kMB + 7, kBlock, 2, kNoFailure, false},
      {"large stretch, no helpers asked for", 5 * kMB, 1025, 5 * kMB - 1025, kBlock, 0, kNoFailure, false},
      {"large stretch, one helper", 5 * kMB + 7, 1025, 5 * kMB + 7 - 1025, kBlock, 1, kNoFailure, true},
      {"large stretch, two helpers", 5 * kMB + 7, 1025, 5 * kMB + 7 - 1025, kBlock, 2, kNoFailure, true},
      {"large stretch in few blocks: on the caller's thread", 5 * kMB, 0, 5 * kMB, 2 * kMB, 2, kNoFailure, false},
      {"the file ends inside a block", 5 * kMB + 100, 1025, 6 * kMB, kBlock, 2, kNoFailure, true},
      {"the file ends on a block's edge", 1025 + 20 * kBlock, 1025, 30 * kBlock, kBlock, 2, kNoFailure, true},
      {"a read fails half way", 5 * kMB, 1025, 5 * kMB - 1025, kBlock, 2, 3 * kMB, true},
      {"the last read fails", 5 * kMB, 1025, 5 * kMB - 1025, kBlock, 1, 5 * kMB - 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = Pattern(c.file_bytes);
    SharedMemFile file(bytes, c.fail_at);
    size_t handed = 0;
    {
      BlockReader reader(file, c.offset, c.length, c.block, c.helpers);
      for (uint64_t at = 0;; at += c.block, ++handed) {
        const char* data = nullptr;
        size_t got = 0;
        int rc = 0;
        const bool more = reader.Next(&data, &got, &rc);
        if (at >= c.length) {
          EXPECT_FALSE(more) << "past the stretch";
          break;
        }
        ASSERT_TRUE(more) << "block at " << at;
        const uint64_t from = c.offset + at;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(c.block, c.length - at));
        if (c.fail_at >= from && c.fail_at < from + want) {
          EXPECT_NE(rc, 0) << "block at " << at;
        } else {
          ASSERT_EQ(rc, 0) << "block at " << at;
          const size_t there = from >= bytes.size() ? 0 : std::min<size_t>(want, bytes.size() - from);
          ASSERT_EQ(got, there) << "block at " << at;
          ASSERT_EQ(std::memcmp(data, bytes.data() + from, got), 0) << "block at " << at;
          if (got == want) continue;
        }
        // Nothing is handed out after a failed or short block.
        EXPECT_FALSE(reader.Next(&data, &got, &rc));
        EXPECT_FALSE(reader.Next(&data, &got, &rc));
        break;
      }
    }
    EXPECT_GT(handed, 0u);
    // A helped stretch may still be read on the caller's thread alone, where
    // the caller got through it before a helper started.
    if (!c.helped) {
      EXPECT_FALSE(file.ReadOffThread(std::this_thread::get_id()));
    }
  }
}

// The caller stops taking blocks while the helpers wait for free slots or
// are reading: dropping the reader ends them, whatever they were doing.
TEST(BlockReader, AReaderDroppedHalfWayStopsItsHelpers) {
  const std::string bytes = Pattern(6 * kMB);
  for (const size_t helpers : {1u, 2u, 3u}) {
    for (const size_t taken : {0u, 1u, 2u, 5u, 17u}) {
      SCOPED_TRACE(::testing::Message() << helpers << " helpers, " << taken << " blocks taken");
      SharedMemFile file(bytes, kNoFailure);
      BlockReader reader(file, 0, bytes.size(), kBlock, helpers);
      for (size_t i = 0; i < taken; ++i) {
        const char* data = nullptr;
        size_t got = 0;
        int rc = 0;
        ASSERT_TRUE(reader.Next(&data, &got, &rc));
        ASSERT_EQ(got, kBlock);
        ASSERT_EQ(std::memcmp(data, bytes.data() + i * kBlock, got), 0);
      }
      // The helpers are at work (or waiting for slots) when it is dropped.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!file.ReadOffThread(std::this_thread::get_id()) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(file.ReadOffThread(std::this_thread::get_id()));
    }
  }
}

TEST(BlockReader, BuffersKeptFromEarlierReadersServeLaterOnes) {
  // Readers one after another share one store of buffers, with blocks
  // larger and smaller than those the buffers were made for.
  const std::string bytes = Pattern(9 * kMB);
  SharedMemFile file(bytes, kNoFailure);
  std::vector<std::vector<char>> spare;
  for (const size_t block : {kBlock, 3 * kBlock, kBlock / 5, kBlock}) {
    for (const size_t helpers : {0u, 1u, 2u}) {
      SCOPED_TRACE(::testing::Message() << block << " bytes a block, " << helpers << " helpers");
      std::string read;
      {
        BlockReader reader(file, 3, bytes.size() - 3, block, helpers, &spare);
        const char* data = nullptr;
        size_t got = 0;
        int rc = 0;
        while (reader.Next(&data, &got, &rc)) read.append(data, got);
      }
      EXPECT_TRUE(read == bytes.substr(3)) << "the bytes differ";
      EXPECT_FALSE(spare.empty());
      EXPECT_LE(spare.size(), 2 * 8 + 1u);  // no more than the slots of the largest reader
    }
  }
}

TEST(BlockReader, ACallerDoesNotWaitForASlowHelper) {
  // Each helper read takes 50 ms; the caller reads what nobody has taken
  // meanwhile instead of waiting, so it reads most of the 40 blocks, in
  // order and whole.
  const std::string bytes = Pattern(10 * kMB);
  SharedMemFile file(bytes, kNoFailure);
  file.helper_delay_ms = 50;
  std::string read;
  {
    BlockReader reader(file, 0, bytes.size(), 256 * 1024, 1);
    const char* data = nullptr;
    size_t got = 0;
    int rc = 0;
    while (reader.Next(&data, &got, &rc)) {
      ASSERT_EQ(rc, 0);
      read.append(data, got);
    }
  }
  EXPECT_TRUE(read == bytes) << "the bytes differ";
  EXPECT_GT(file.CallerReads(), 20);
}

}  // namespace
}  // namespace mw::platform
