// The real system flushes a batch of files side by side on helper threads:
// every file is flushed once, by one thread, and the batch reports the
// first failure in the caller's order whichever thread met it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/write_behind.h"
#include "support/stub_file.h"
#include "temp_dir.h"

namespace mw::platform {
namespace {

// A file whose Flush returns a given code and counts its calls.
class FlushCounter : public testing::StubFile {
 public:
  explicit FlushCounter(int code) : code_(code) {}
  int Flush() override {
    ++flushes;
    return code_;
  }
  int flushes = 0;

 private:
  const int code_;
};

TEST(FlushFiles, EveryFileFlushedOnceAndTheFirstFailureInOrderReported) {
  const struct {
    size_t files;
    std::set<size_t> failing;
    int rc;
    size_t failed;
  } cases[] = {
      {1, {}, kOk, 0},
      {3, {}, kOk, 0},
      {5, {}, kOk, 0},
      {2, {0}, kDiskWriteError, 0},
      {3, {2}, kDiskWriteError, 2},
      {5, {1, 3}, kDiskWriteError, 1},
      {5, {4}, kDiskWriteError, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.files << " files, first failing " << c.failed);
    std::vector<std::unique_ptr<FlushCounter>> owned;
    std::vector<File*> files;
    for (size_t i = 0; i < c.files; ++i) {
      owned.push_back(std::make_unique<FlushCounter>(c.failing.count(i) != 0 ? kDiskWriteError : kOk));
      files.push_back(owned.back().get());
    }
    size_t failed = 99;
    EXPECT_EQ(PosixEnv()->FlushFiles(files.data(), files.size(), &failed), c.rc);
    if (c.rc != kOk) {
      EXPECT_EQ(failed, c.failed);
    }
    for (size_t i = 0; i < c.files; ++i) EXPECT_LE(owned[i]->flushes, 1) << "file " << i;
    if (c.rc == kOk) {
      for (size_t i = 0; i < c.files; ++i) EXPECT_EQ(owned[i]->flushes, 1) << "file " << i;
    }
  }
}

// Files with writes waiting in memory: the batch's flush puts each one's
// bytes in its own file on the disk.
TEST(FlushFiles, WaitingWritesOfEveryFileReachTheirFiles) {
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::vector<std::unique_ptr<File>> owned;
  std::vector<File*> files;
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<File> f;
    ASSERT_EQ(PosixEnv()->OpenFile(dir.File("f" + std::to_string(i)), Access::kReadWrite, Share::kExclusive,
                                   Disposition::kCreateNew, &f),
              kOk);
    auto held = std::make_unique<WriteBehindFile>(std::move(f), [] { return true; });
    const std::string text = "file " + std::to_string(i) + std::string(static_cast<size_t>(1000 * (i + 1)), 'x');
    ASSERT_EQ(held->WriteAt(0, text.data(), text.size()), kOk);
    files.push_back(held.get());
    owned.push_back(std::move(held));
  }
  size_t failed = 99;
  ASSERT_EQ(PosixEnv()->FlushFiles(files.data(), files.size(), &failed), kOk);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(testing::ReadBytes(dir.File("f" + std::to_string(i))),
              "file " + std::to_string(i) + std::string(static_cast<size_t>(1000 * (i + 1)), 'x'));
  }
}

}  // namespace
}  // namespace mw::platform
