// Share modes, byte-range locks and file names of the real Env, between two
// opens of one process and between two processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/temp_dir.h"

namespace mw::platform {
namespace {

using mw::testing::ReadBytes;
using mw::testing::TempDir;
using mw::testing::WriteBytes;

// Runs fn in a forked child process and returns its result (0-255).
int InChild(const std::function<int()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class EnvShare : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(path_, std::string(64, 'x')); }

  int Open(Share share, std::unique_ptr<File>* out, const std::string& path = {}) {
    return env_->OpenFile(path.empty() ? path_ : path, Access::kReadWrite, share,
                          Disposition::kOpenExisting, out);
  }

  Env* env_ = PosixEnv();
  TempDir dir_;
  std::string path_ = dir_.File("Table.dbf");
};

TEST_F(EnvShare, ExclusiveOpenExcludesEveryOtherOpen) {
  std::unique_ptr<File> a, b;
  ASSERT_EQ(Open(Share::kDenyNone, &a), kOk);
  EXPECT_EQ(Open(Share::kDenyNone, &b), kOk);
  b.reset();
  EXPECT_EQ(Open(Share::kExclusive, &b), kSharingViolation);
  a.reset();
  ASSERT_EQ(Open(Share::kExclusive, &a), kOk);
  EXPECT_EQ(Open(Share::kDenyNone, &b), kSharingViolation);
  EXPECT_EQ(InChild([&] {
              std::unique_ptr<File> c;
              return Open(Share::kDenyNone, &c);
            }),
            kSharingViolation);
  a.reset();
  EXPECT_EQ(Open(Share::kExclusive, &b), kOk);
}

TEST_F(EnvShare, ByteRangeLockHeldByAnotherProcess) {
  std::unique_ptr<File> mine;
  ASSERT_EQ(Open(Share::kDenyNone, &mine), kOk);
  ASSERT_EQ(mine->LockRange(1'000'000'000, 10), kOk);
  auto other_tries = [&](uint64_t off, uint64_t len) {
    return InChild([&] {
      std::unique_ptr<File> f;
      if (Open(Share::kDenyNone, &f) != kOk) return 99;
      return f->LockRange(off, len);
    });
  };
  EXPECT_EQ(other_tries(1'000'000'000, 10), kLockViolation);
  EXPECT_EQ(other_tries(1'000'000'009, 5), kLockViolation);  // overlaps the end
  EXPECT_EQ(other_tries(1'000'000'010, 5), kOk);             // just beyond
  ASSERT_EQ(mine->UnlockRange(1'000'000'000, 10), kOk);
  EXPECT_EQ(other_tries(1'000'000'000, 10), kOk);
}

TEST_F(EnvShare, TwoOpensInOneProcessLockAgainstEachOther) {
  std::unique_ptr<File> a, b;
  ASSERT_EQ(Open(Share::kDenyNone, &a), kOk);
  ASSERT_EQ(Open(Share::kDenyNone, &b), kOk);
  ASSERT_EQ(a->LockRange(100, 1), kOk);
  EXPECT_EQ(b->LockRange(100, 1), kLockViolation);
  // Closing another open of the file keeps a's lock.
  std::unique_ptr<File> c;
  ASSERT_EQ(Open(Share::kDenyNone, &c), kOk);
  c.reset();
  EXPECT_EQ(b->LockRange(100, 1), kLockViolation);
  a.reset();
  EXPECT_EQ(b->LockRange(100, 1), kOk);
}

TEST_F(EnvShare, NamesMatchWithoutRegardToCase) {
  const std::string upper = dir_.File("F_Vehicals.dbf");
  const std::string lower = dir_.File("f_VEHICALS.DBF");
  std::unique_ptr<File> f;
  ASSERT_EQ(env_->OpenFile(upper, Access::kReadWrite, Share::kDenyNone, Disposition::kCreateAlways, &f), kOk);
  ASSERT_EQ(f->WriteAt(0, "abc", 3), kOk);
  f.reset();
  EXPECT_EQ(env_->ResolvePath(lower), upper);
  EXPECT_TRUE(env_->FileExists(lower));
  ASSERT_EQ(env_->OpenFile(lower, Access::kReadOnly, Share::kDenyNone, Disposition::kOpenExisting, &f), kOk);
  char buf[3] = {};
  size_t got = 0;
  ASSERT_EQ(f->ReadAt(0, buf, 3, &got), kOk);
  EXPECT_EQ(std::string(buf, got), "abc");
  f.reset();
  // A new file keeps the spelling it was given.
  const std::string fresh = dir_.File("New.DBF");
  EXPECT_EQ(env_->ResolvePath(fresh), fresh);
  EXPECT_EQ(env_->DeleteFile(lower), kOk);
  EXPECT_FALSE(env_->FileExists(upper));
}

TEST_F(EnvShare, DeletingAnOpenFileFails) {
  std::unique_ptr<File> f;
  ASSERT_EQ(Open(Share::kDenyNone, &f), kOk);
  EXPECT_EQ(env_->DeleteFile(path_), kSharingViolation);
  EXPECT_EQ(InChild([&] { return env_->DeleteFile(path_); }), kSharingViolation);
  EXPECT_EQ(ReadBytes(path_).size(), 64u);
  f.reset();
  EXPECT_EQ(env_->DeleteFile(path_), kOk);
  EXPECT_FALSE(env_->FileExists(path_));
  EXPECT_EQ(env_->DeleteFile(path_), kFileNotFound);
}

}  // namespace
}  // namespace mw::platform
