#include "model/datapath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
    if ((read_only || read_only_files.count(path) != 0) && access == platform::Access::kReadWrite) {
      return platform::kAccessDenied;
    }
    return EnvWrapper::OpenFile(path, access, share, disposition, out);
  }
  bool read_only = false;
  std::set<std::string> read_only_files;

 private:
  std::string dir_;
};

class DataPath : public ::testing::Test {
 protected:
  // The user's directories and the system-wide file live in the scratch
  // directory too, so that no test reads or writes the real ones.
  void SetUp() override {
    prev_ = platform::SetCurrentEnv(&env_);
    Keep("XDG_CONFIG_HOME", dir_.File("config"));
    Keep("XDG_DATA_HOME", dir_.File("share"));
    SetSystemConfigFile(system_ini_);
  }
  void TearDown() override {
    platform::SetCurrentEnv(prev_);
    SetConfigFile("");
    SetSystemConfigFile("/etc/marrowick/qmk.ini");
    for (const auto& [name, value] : saved_) {
      if (value.has_value()) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  TempDir dir_;
  std::string program_dir_ = dir_.path() + "/";
  std::string ini_ = program_dir_ + "qmk.ini";
  std::string user_ini_ = dir_.File("config/marrowick/qmk.ini");
  std::string user_data_ = dir_.File("share/marrowick/data/");
  std::string system_ini_ = dir_.File("etc-qmk.ini");
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  ProgramDirEnv env_{program_dir_};
  platform::Env* prev_ = nullptr;
};

TEST_F(DataPath, WithoutOneBesideTheProgramTheUsersFileGetsTheDefault) {
  EXPECT_EQ(ConfigFile(), user_ini_);
  EXPECT_EQ(DefaultDataPath(), user_data_);
  std::string path, error;
  ASSERT_TRUE(LoadDataDirectory(&error)) << error;
  EXPECT_EQ(mw::model::DataPath(), user_data_);
  EXPECT_EQ(ReadBytes(user_ini_), "[Database]\nPath=" + user_data_ + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(user_data_));
  EXPECT_FALSE(env_.FileExists(ini_));
}

TEST_F(DataPath, EmptyFileBesideTheProgramGetsTheProgramsDefault) {
  WriteBytes(ini_, "");
  EXPECT_EQ(ConfigFile(), ini_);
  EXPECT_EQ(DefaultDataPath(), program_dir_ + "data/");
  std::string path, error;
  ASSERT_TRUE(LoadDataPath(&path, &error)) << error;
  EXPECT_EQ(path, program_dir_ + "data/");
  EXPECT_EQ(ReadBytes(ini_), "[Database]\nPath=" + program_dir_ + "data/\n");
}

// Which file names the data directory, for each combination an installation
// meets: beside the program (writable or not), the user's, the system-wide
// one, and --config.
TEST_F(DataPath, LookupOrder) {
  struct Case {
    const char* beside;  // nullptr: no file; "ro:" prefix: read-only
    const char* user;
    const char* system;
    bool named;          // --config elsewhere.ini holding /named/
    const char* want;
  };
  const Case cases[] = {
      {"/beside/", "/user/", "/office/", false, "/beside/"},
      {"ro:/beside/", "/user/", "/office/", false, "/user/"},
      {nullptr, "/user/", "/office/", false, "/user/"},
      {nullptr, nullptr, "/office/", false, "/office/"},
      {"ro:", nullptr, "/office/", false, "/office/"},
      {"", nullptr, "/office/", false, "/office/"},
      {nullptr, "", "/office/", false, "/office/"},
      {"/beside/", "/user/", "/office/", true, "/named/"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(ini_);
    std::filesystem::remove(user_ini_);
    std::filesystem::remove(system_ini_);
    env_.read_only_files.clear();
    SetConfigFile("");
    if (c.beside != nullptr) {
      std::string value = c.beside;
      if (value.rfind("ro:", 0) == 0) {
        value = value.substr(3);
        env_.read_only_files.insert(ini_);
      }
      WriteBytes(ini_, "[Database]\nPath=" + value + "\n");
    }
    if (c.user != nullptr) {
      std::filesystem::create_directories(dir_.File("config/marrowick"));
      WriteBytes(user_ini_, std::string("[Database]\nPath=") + c.user + "\n");
    }
    if (c.system != nullptr) WriteBytes(system_ini_, std::string("[Database]\nPath=") + c.system + "\n");
    if (c.named) {
      WriteBytes(dir_.File("elsewhere.ini"), "[Database]\nPath=/named/\n");
      SetConfigFile(dir_.File("elsewhere.ini"));
    }
    std::string path, error;
    ASSERT_TRUE(LoadDataPath(&path, &error)) << error;
    EXPECT_EQ(path, c.want) << (c.beside ? c.beside : "-") << " " << (c.user ? c.user : "-");
    // The office's default is read where it is, never copied into the user's file.
    if (c.user == nullptr) {
      EXPECT_FALSE(env_.FileExists(user_ini_)) << c.want;
    }
  }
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
  EXPECT_EQ(platform::ReadProfileString(other, "Database", "Path"), user_data_);
  EXPECT_FALSE(env_.FileExists(ini_));
  EXPECT_FALSE(env_.FileExists(user_ini_));
}

TEST_F(DataPath, FailedWriteNamesTheConfigFile) {
  env_.read_only = true;
  std::string path = "unchanged", error;
  EXPECT_FALSE(LoadDataPath(&path, &error));
  EXPECT_EQ(error, "Unable to write to " + user_ini_);
  EXPECT_EQ(path, "unchanged");
  error.clear();
  EXPECT_FALSE(StoreDataPath("/x/", &error));
  EXPECT_EQ(error, "Unable to write to " + user_ini_);
  // A stored value needs no write, so read-only files are fine.
  std::filesystem::create_directories(dir_.File("config/marrowick"));
  WriteBytes(user_ini_, "[Database]\nPath=/data/\n");
  ASSERT_TRUE(LoadDataPath(&path, &error));
  EXPECT_EQ(path, "/data/");
  // So is the office's default when the user has none.
  std::filesystem::remove(user_ini_);
  WriteBytes(system_ini_, "[Database]\nPath=/office/\n");
  ASSERT_TRUE(LoadDataPath(&path, &error));
  EXPECT_EQ(path, "/office/");
}

TEST_F(DataPath, ResourcesBesideTheProgramElseInTheSharedDirectory) {
  EXPECT_EQ(ResourceDir("Reports/Marrowick.mrp"), program_dir_ + "../share/marrowick/");
  std::filesystem::create_directories(dir_.File("Reports"));
  WriteBytes(dir_.File("Reports/Marrowick.mrp"), "x");
  EXPECT_EQ(ResourceDir("Reports/Marrowick.mrp"), program_dir_);
}

}  // namespace
}  // namespace mw::model
