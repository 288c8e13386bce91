// Write-behind over a file held exclusively: what is read, sized and
// finally stored is what writing straight through would give, in fewer
// writes; a failed drain is never taken for a success later.
#include "platform/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/stub_file.h"

namespace mw::platform {
namespace {

// A file in memory that counts its writes and can fail one of them.
class MemFile : public testing::StubFile {
 public:
  explicit MemFile(std::string* bytes) : bytes_(bytes) {}
  int ReadAt(uint64_t off, void* buf, size_t n, size_t* got) override {
    *got = off >= bytes_->size() ? 0 : std::min<size_t>(n, bytes_->size() - off);
    std::memcpy(buf, bytes_->data() + (*got > 0 ? off : 0), *got);
    return kOk;
  }
  int WriteAt(uint64_t off, const void* buf, size_t n) override {
    if (++writes == fail_write) return kDiskWriteError;
    if (bytes_->size() < off + n) bytes_->resize(off + n, '\0');
    std::memcpy(bytes_->data() + off, buf, n);
    return kOk;
  }
  int Size(uint64_t* size) override {
    *size = bytes_->size();
    return kOk;
  }
  int Truncate(uint64_t size) override {
    bytes_->resize(size);
    return kOk;
  }
  int Flush() override {
    ++flushes;
    return kOk;
  }
  int writes = 0;
  int flushes = 0;
  int fail_write = 0;  // 1-based; 0: none fails

 private:
  std::string* bytes_;
};

bool Always() { return true; }

struct Write {
  uint64_t off;
  std::string bytes;
};

void Apply(std::string* model, const Write& w) {
  if (model->size() < w.off + w.bytes.size()) model->resize(w.off + w.bytes.size(), '\0');
  model->replace(w.off, w.bytes.size(), w.bytes);
}

std::string ReadAll(File& f, uint64_t off, size_t n) {
  std::string out(n, '?');
  size_t got = 0;
  EXPECT_EQ(f.ReadAt(off, out.data(), n, &got), kOk);
  out.resize(got);
  return out;
}

struct Sequence {
  const char* name;
  std::string before;  // the file as opened
  std::vector<Write> writes;
};

// Appends, a header rewritten between them, a gap left and then filled
// (a memo group's text before its header), runs joined by a write that
// spans them, and writes over bytes already on the disk.
const Sequence kSequences[] = {
    {"appends", "HEAD", {{4, "rec1"}, {8, "rec2"}, {12, "rec3"}}},
    {"header between appends", "HEAD....", {{8, "r1"}, {0, "h"}, {10, "r2"}, {1, "e"}, {12, "r3"}}},
    {"gap filled later", "0123", {{12, "text"}, {4, "pad!"}, {8, "hdr:"}}},
    {"one write spans runs", "", {{0, "aa"}, {4, "bb"}, {8, "cc"}, {1, "XXXXXXXX"}}},
    {"over the disk's bytes", "abcdefghij", {{2, "XY"}, {8, "uvwxyz"}, {0, "!"}}},
    {"write inside a run", "", {{0, "0123456789"}, {3, "--"}, {9, "9"}}},
};

class WriteBehindSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(WriteBehindSequence, ReadsSizesAndStoresWhatWritingThroughWould) {
  const Sequence& seq = GetParam();
  std::string disk = seq.before, model = seq.before;
  auto* mem = new MemFile(&disk);
  WriteBehindFile file{std::unique_ptr<File>(mem), Always};
  for (const Write& w : seq.writes) {
    ASSERT_EQ(file.WriteAt(w.off, w.bytes.data(), w.bytes.size()), kOk);
    Apply(&model, w);
    uint64_t size = 0;
    ASSERT_EQ(file.Size(&size), kOk);
    EXPECT_EQ(size, model.size());
    // Every byte reads as written, whether it waits or not.
    for (uint64_t off = 0; off < model.size(); ++off) {
      EXPECT_EQ(ReadAll(file, off, 1), model.substr(off, 1)) << "byte " << off;
    }
  }
  EXPECT_EQ(ReadAll(file, 0, model.size() + 5), model);
  ASSERT_EQ(file.Flush(), kOk);
  EXPECT_EQ(disk, model);
  EXPECT_EQ(mem->flushes, 1);
}

INSTANTIATE_TEST_SUITE_P(Sequences, WriteBehindSequence, ::testing::ValuesIn(kSequences), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

TEST(WriteBehind, AppendsReachTheFileInOneWriteWhenDrained) {
  std::string disk;
  auto* mem = new MemFile(&disk);
  WriteBehindFile file{std::unique_ptr<File>(mem), Always};
  std::string model;
  for (int i = 0; i < 1000; ++i) {
    const std::string rec = "record " + std::to_string(i) + ";";
    ASSERT_EQ(file.WriteAt(model.size(), rec.data(), rec.size()), kOk);
    model += rec;
  }
  EXPECT_EQ(mem->writes, 0);
  EXPECT_TRUE(disk.empty());
  ASSERT_EQ(file.Drain(), kOk);
  EXPECT_EQ(mem->writes, 1);
  EXPECT_EQ(disk, model);
}

TEST(WriteBehind, TooMuchWaitingGoesToTheFileAtOnce) {
  for (const size_t limit : {WriteBehindFile::kMaxWaiting, WriteBehindFile::kAppendWaiting}) {
    SCOPED_TRACE(limit);
    std::string disk;
    auto* mem = new MemFile(&disk);
    WriteBehindFile file{std::unique_ptr<File>(mem), Always, limit};
    const std::string block(4096, 'b');
    uint64_t off = 0;
    while (off + block.size() <= limit) {
      ASSERT_EQ(file.WriteAt(off, block.data(), block.size()), kOk);
      off += block.size();
    }
    EXPECT_TRUE(disk.empty());
    ASSERT_EQ(file.WriteAt(off, block.data(), block.size()), kOk);
    off += block.size();
    EXPECT_EQ(disk.size(), off);
    EXPECT_FALSE(file.Waiting());
  }
}

// The memory of a drained run serves later runs: none of its old bytes
// may show in them, whether they start where it started or elsewhere.
TEST(WriteBehind, ARunAfterADrainHoldsOnlyItsOwnBytes) {
  std::string disk;
  auto* mem = new MemFile(&disk);
  WriteBehindFile file{std::unique_ptr<File>(mem), Always};
  const std::string old(3000, 'o');
  ASSERT_EQ(file.WriteAt(0, old.data(), old.size()), kOk);
  ASSERT_EQ(file.Drain(), kOk);
  std::string model = old;
  for (const Write& w : std::vector<Write>{{5000, "new"}, {5003, "er"}, {10, "head"}}) {
    ASSERT_EQ(file.WriteAt(w.off, w.bytes.data(), w.bytes.size()), kOk);
    Apply(&model, w);
    uint64_t size = 0;
    ASSERT_EQ(file.Size(&size), kOk);
    EXPECT_EQ(size, model.size());
    EXPECT_EQ(ReadAll(file, 5000, model.size() - 5000), model.substr(5000));
  }
  ASSERT_EQ(file.Drain(), kOk);
  EXPECT_EQ(disk, model);
  // And again after a drain that left its memory to the next run.
  ASSERT_EQ(file.WriteAt(6000, "x", 1), kOk);
  Apply(&model, {6000, "x"});
  ASSERT_EQ(file.Flush(), kOk);
  EXPECT_EQ(disk, model);
}

// Once the owner stops holding, a write goes straight through, after
// what waited from before.
TEST(WriteBehind, WritesGoStraightThroughWhileNotHeld) {
  std::string disk;
  auto* mem = new MemFile(&disk);
  bool hold = true;
  WriteBehindFile file{std::unique_ptr<File>(mem), [&hold] { return hold; }};
  ASSERT_EQ(file.WriteAt(0, "held", 4), kOk);
  EXPECT_EQ(disk, "");
  hold = false;
  ASSERT_EQ(file.WriteAt(2, "XYZ", 3), kOk);
  EXPECT_EQ(disk, "heXYZ");
  EXPECT_EQ(mem->writes, 2);
  ASSERT_EQ(file.WriteAt(5, "!", 1), kOk);
  EXPECT_EQ(disk, "heXYZ!");
  uint64_t size = 0;
  ASSERT_EQ(file.Size(&size), kOk);
  EXPECT_EQ(size, 6u);
}

// A drain that fails loses what waited: every later drain, flush and write
// says so, and the size is the file's own again.
TEST(WriteBehind, AFailedDrainIsReportedByEveryLaterCall) {
  std::string disk = "HEAD";
  auto* mem = new MemFile(&disk);
  WriteBehindFile file{std::unique_ptr<File>(mem), Always};
  ASSERT_EQ(file.WriteAt(4, "rec1", 4), kOk);
  ASSERT_EQ(file.WriteAt(0, "h", 1), kOk);
  mem->fail_write = 1;
  EXPECT_EQ(file.Drain(), kDiskWriteError);
  EXPECT_EQ(file.Drain(), kDiskWriteError);
  EXPECT_EQ(file.Flush(), kDiskWriteError);
  EXPECT_EQ(mem->flushes, 0);
  EXPECT_EQ(file.WriteAt(8, "rec2", 4), kDiskWriteError);
  uint64_t size = 0;
  ASSERT_EQ(file.Size(&size), kOk);
  EXPECT_EQ(size, disk.size());
  EXPECT_EQ(ReadAll(file, 0, 16), disk);
}

// Records reach their file only after the text they point to; when the
// text cannot be written, neither are they.
TEST(WriteBehind, AFileDrainedFirstGoesFirstAndItsFailureStopsTheOther) {
  for (const bool text_fails : {false, true}) {
    SCOPED_TRACE(text_fails ? "the text fails" : "both written");
    std::string text_disk, record_disk;
    std::vector<std::string> order;
    auto* text_mem = new MemFile(&text_disk);
    auto* record_mem = new MemFile(&record_disk);
    WriteBehindFile text{std::unique_ptr<File>(text_mem), Always};
    WriteBehindFile records{std::unique_ptr<File>(record_mem), Always};
    records.DrainFirst(&text);
    ASSERT_EQ(text.WriteAt(0, "memo", 4), kOk);
    ASSERT_EQ(records.WriteAt(0, "points at memo", 14), kOk);
    if (text_fails) text_mem->fail_write = 1;
    EXPECT_EQ(records.Drain(), text_fails ? kDiskWriteError : kOk);
    EXPECT_EQ(text_disk, text_fails ? "" : "memo");
    EXPECT_EQ(record_disk, text_fails ? "" : "points at memo");
    EXPECT_EQ(records.Flush(), text_fails ? kDiskWriteError : kOk);
  }
}

// A table closes its files in whatever order it holds them: the one that
// was to go first may be gone before the other drains, and the other way
// round; both still reach their disks and nothing reaches a closed file.
TEST(WriteBehind, EitherFileOfAPairMayCloseFirst) {
  for (const bool first_closes_first : {true, false}) {
    SCOPED_TRACE(first_closes_first ? "the text file closes first" : "the record file closes first");
    std::string text_disk, record_disk;
    auto text = std::make_unique<WriteBehindFile>(std::unique_ptr<File>(new MemFile(&text_disk)), Always);
    auto records = std::make_unique<WriteBehindFile>(std::unique_ptr<File>(new MemFile(&record_disk)), Always);
    records->DrainFirst(text.get());
    ASSERT_EQ(text->WriteAt(0, "memo", 4), kOk);
    ASSERT_EQ(records->WriteAt(0, "rec", 3), kOk);
    if (first_closes_first) {
      text.reset();
      EXPECT_EQ(text_disk, "memo");
      ASSERT_EQ(records->WriteAt(3, "2", 1), kOk);
      EXPECT_EQ(records->Drain(), kOk);
    } else {
      records.reset();
      ASSERT_EQ(text->WriteAt(4, "+", 1), kOk);
      EXPECT_EQ(text->Drain(), kOk);
    }
    text.reset();
    records.reset();
    EXPECT_EQ(text_disk, first_closes_first ? "memo" : "memo+");
    EXPECT_EQ(record_disk, first_closes_first ? "rec2" : "rec");
  }
}

}  // namespace
}  // namespace mw::platform
