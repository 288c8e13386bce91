#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/temp_dir.h"

namespace mw::platform {
namespace {

using mw::testing::ReadBytes;
using mw::testing::TempDir;
using mw::testing::WriteBytes;

class IniFile : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string ini_ = dir_.File("qmk.ini");
};

TEST_F(IniFile, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(ReadProfileString(ini_, "Database", "Path"), "");
  WriteBytes(ini_, "[Other]\nPath=x\n[Database]\nName=y\n");
  EXPECT_EQ(ReadProfileString(ini_, "Database", "Path"), "");
  EXPECT_EQ(ReadProfileString(ini_, "Nowhere", "Name"), "");
}

TEST_F(IniFile, ReadMatchesNamesWithoutCaseAndAcceptsBothLineEnds) {
  struct Case {
    const char* content;
    const char* value;
  };
  const std::vector<Case> cases = {
      {"[Database]\r\nPath=C:/data/\r\n", "C:/data/"},
      {"[Database]\nPath=C:/data/\n", "C:/data/"},
      {"[DATABASE]\npath = /srv/matters/ \n", "/srv/matters/"},
      {"  [ database ]  \n; Path=commented\nPATH=/a\n", "/a"},
      {"[Database]\nPath=\"/quoted/\"\n", "/quoted/"},
      {"[Database]\nPath=/first\nPath=/second\n[Database]\nPath=/third\n", "/first"},
      {"[Database]\nPath=a=b", "a=b"},  // no line end at all
      {"[Other]\nPath=/x\n\n[Database]\r\nPath=/y", "/y"},
  };
  for (const Case& c : cases) {
    WriteBytes(ini_, c.content);
    EXPECT_EQ(ReadProfileString(ini_, "Database", "Path"), c.value) << c.content;
  }
}

TEST_F(IniFile, WriteKeepsEveryOtherLine) {
  struct Case {
    const char* before;
    const char* after;
  };
  const std::vector<Case> cases = {
      // No file yet.
      {nullptr, "[Database]\nPath=/new/\n"},
      // Replace a value; the key gets the spelling given, CRLF stays.
      {"; settings\r\n[Window]\r\nTop=3\r\n\r\n[database]\r\npath = /old/\r\nUser=x\r\n",
       "; settings\r\n[Window]\r\nTop=3\r\n\r\n[database]\r\nPath=/new/\r\nUser=x\r\n"},
      // New key: after the section's last entry, before the blank line.
      {"[Database]\nUser=x\n\n[Window]\nTop=3\n",
       "[Database]\nUser=x\nPath=/new/\n\n[Window]\nTop=3\n"},
      // New section at the end of a file without a final line end.
      {"[Window]\r\nTop=3", "[Window]\r\nTop=3\r\n\r\n[Database]\r\nPath=/new/\r\n"},
      // New key in a last section without a final line end.
      {"[Database]\nUser=x", "[Database]\nUser=x\nPath=/new/\n"},
      // The value shrinks: nothing of the old text remains.
      {"[Database]\nPath=/a/very/long/old/path/\n", "[Database]\nPath=/new/\n"},
  };
  for (const Case& c : cases) {
    if (c.before != nullptr) WriteBytes(ini_, c.before);
    EXPECT_EQ(WriteProfileString(ini_, "Database", "Path", "/new/"), kOk);
    EXPECT_EQ(ReadBytes(ini_), c.after) << (c.before ? c.before : "(no file)");
    EXPECT_EQ(ReadProfileString(ini_, "Database", "Path"), "/new/");
    std::remove(ini_.c_str());
  }
}

TEST_F(IniFile, WriteRefusesTextThatWouldForgeLines) {
  WriteBytes(ini_, "[Database]\nPath=/a/\n");
  EXPECT_EQ(WriteProfileString(ini_, "Database", "Path", "/b/\n[Evil]"), kInvalidParameter);
  EXPECT_EQ(WriteProfileString(ini_, "Data]base", "Path", "/b/"), kInvalidParameter);
  EXPECT_EQ(WriteProfileString(ini_, "Database", "Pa=th", "/b/"), kInvalidParameter);
  EXPECT_EQ(WriteProfileString(ini_, "Database", " ", "/b/"), kInvalidParameter);
  EXPECT_EQ(ReadBytes(ini_), "[Database]\nPath=/a/\n");
}

TEST_F(IniFile, WriteIntoMissingDirectoryFails) {
  EXPECT_NE(WriteProfileString(dir_.File("no/such/dir/qmk.ini"), "Database", "Path", "/x/"), kOk);
}

// A file whose writes fail with the given code.
class FailingWriteFile : public FileWrapper {
 public:
  FailingWriteFile(std::unique_ptr<File> inner, int code) : FileWrapper(std::move(inner)), code_(code) {}
  int WriteAt(uint64_t, const void*, size_t) override { return code_; }

 private:
  int code_;
};

// Fails opens for writing with open_code, or writes with write_code.
class FailingEnv : public EnvWrapper {
 public:
  FailingEnv(int open_code, int write_code)
      : EnvWrapper(PosixEnv()), open_code_(open_code), write_code_(write_code) {}
  int OpenFile(const std::string& path, Access access, Share share, Disposition disposition,
               std::unique_ptr<File>* out) override {
    if (access == Access::kReadWrite && open_code_ != kOk) return open_code_;
    int rc = EnvWrapper::OpenFile(path, access, share, disposition, out);
    if (rc == kOk && access == Access::kReadWrite && write_code_ != kOk) {
      *out = std::make_unique<FailingWriteFile>(std::move(*out), write_code_);
    }
    return rc;
  }

 private:
  int open_code_;
  int write_code_;
};

TEST_F(IniFile, WriteFailureReturnsTheOperatingSystemCode) {
  WriteBytes(ini_, "[Database]\nPath=/a/\n");
  for (auto [open_code, write_code] : {std::pair{kAccessDenied, kOk}, std::pair{kOk, kDiskWriteError}}) {
    FailingEnv env(open_code, write_code);
    Env* prev = SetCurrentEnv(&env);
    EXPECT_EQ(WriteProfileString(ini_, "Database", "Path", "/b/"), open_code != kOk ? open_code : write_code);
    EXPECT_EQ(ReadProfileString(ini_, "Database", "Path"), "/a/");
    SetCurrentEnv(prev);
  }
}

}  // namespace
}  // namespace mw::platform
