#include "model/datapath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/inifile.h"
#include "platform/temp_dir.h"

namespace mw::model {
namespace {

using mw::testing::ReadBytes;
using mw::testing::TempDir;
using mw::testing::WriteBytes;

// The real file system, with the program living in a scratch directory and,
// when asked, every open for writing refused as in a read-only directory.
class ProgramDirEnv : public platform::EnvWrapper {
 public:
  explicit ProgramDirEnv(std::string dir) : EnvWrapper(platform::PosixEnv()), dir_(std::move(dir)) {}
  std::string ProgramDir() override { return dir_; }
  int OpenFile(const std::string& path, platform::Access access, platform::Share share,
               platform::Disposition disposition, std::unique_ptr<platform::File>* out) override {
    if (read_only && access == platform::Access::kReadWrite) return platform::kAccessDenied;
    return EnvWrapper::OpenFile(path, access, share, disposition, out);
  }
  bool read_only = false;

 private:
  std::string dir_;
};

class DataPath : public ::testing::Test {
 protected:
  void SetUp() override { prev_ = platform::SetCurrentEnv(&env_); }
  void TearDown() override {
    platform::SetCurrentEnv(prev_);
    SetConfigFile("");
  }

  TempDir dir_;
  std::string program_dir_ = dir_.path() + "/";
  std::string ini_ = program_dir_ + "qmk.ini";
  ProgramDirEnv env_{program_dir_};
  platform::Env* prev_ = nullptr;
};

TEST_F(DataPath, MissingFileGetsTheDefaultWrittenBack) {
  EXPECT_EQ(ConfigFile(), ini_);
  EXPECT_EQ(DefaultDataPath(), program_dir_ + "data/");
  std::string path, error;
  ASSERT_TRUE(LoadDataPath(&path, &error)) << error;
  EXPECT_EQ(path, program_dir_ + "data/");
  EXPECT_EQ(platform::ReadProfileString(ini_, "Database", "Path"), program_dir_ + "data/");
  EXPECT_EQ(ReadBytes(ini_), "[Database]\nPath=" + program_dir_ + "data/\n");
}

TEST_F(DataPath, StoredValueIsUsedExactlyAsItStands) {
  for (const char* value : {"/srv/Matters/data", "/mnt/share//", "relative/Dir/"}) {
    const std::string content = std::string("[Window]\r\nTop=1\r\n[database]\r\nPATH=") + value + "\r\n";
    WriteBytes(ini_, content);
    std::string path, error;
    ASSERT_TRUE(LoadDataPath(&path, &error)) << error;
    EXPECT_EQ(path, value);
    EXPECT_EQ(ReadBytes(ini_), content);  // nothing rewritten
  }
}

TEST_F(DataPath, EmptyValueIsReplacedByTheDefault) {
  WriteBytes(ini_, "[Database]\nPath=\nUser=x\n");
  std::string path, error;
  ASSERT_TRUE(LoadDataPath(&path, &error)) << error;
  EXPECT_EQ(path, program_dir_ + "data/");
  EXPECT_EQ(ReadBytes(ini_), "[Database]\nPath=" + program_dir_ + "data/\nUser=x\n");
}

TEST_F(DataPath, StoreThenLoad) {
  std::string path, error;
  ASSERT_TRUE(StoreDataPath("/mnt/office/", &error)) << error;
  ASSERT_TRUE(LoadDataPath(&path, &error)) << error;
  EXPECT_EQ(path, "/mnt/office/");
}

TEST_F(DataPath, AnotherConfigFileCanBeNamed) {
  const std::string other = dir_.File("elsewhere.ini");
  SetConfigFile(other);
  EXPECT_EQ(ConfigFile(), other);
  std::string path, error;
  ASSERT_TRUE(LoadDataPath(&path, &error)) << error;
  EXPECT_EQ(platform::ReadProfileString(other, "Database", "Path"), program_dir_ + "data/");
  EXPECT_FALSE(env_.FileExists(ini_));
}

TEST_F(DataPath, FailedWriteNamesTheConfigFile) {
  env_.read_only = true;
  std::string path = "unchanged", error;
  EXPECT_FALSE(LoadDataPath(&path, &error));
  EXPECT_EQ(error, "Unable to write to " + ini_);
  EXPECT_EQ(path, "unchanged");
  error.clear();
  EXPECT_FALSE(StoreDataPath("/x/", &error));
  EXPECT_EQ(error, "Unable to write to " + ini_);
  // A stored value needs no write, so a read-only directory is fine.
  env_.read_only = false;
  WriteBytes(ini_, "[Database]\nPath=/data/\n");
  env_.read_only = true;
  ASSERT_TRUE(LoadDataPath(&path, &error));
  EXPECT_EQ(path, "/data/");
}

}  // namespace
}  // namespace mw::model
