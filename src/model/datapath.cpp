#include "model/datapath.h"

#include <cstdlib>
#include <memory>

#include "platform/env.h"
#include "platform/inifile.h"

namespace mw::model {
namespace {

constexpr char kSection[] = "Database";
constexpr char kKey[] = "Path";

std::string g_config_file;
std::string g_system_config_file = "/etc/marrowick/qmk.ini";

std::string WriteFailure() { return "Unable to write to " + ConfigFile(); }

// $var when it names an absolute directory, else $HOME/fallback; ends in '/'.
std::string XdgDir(const char* var, const char* fallback) {
  const char* value = std::getenv(var);
  if (value != nullptr && value[0] == '/') return std::string(value) + "/";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/" + fallback;
}

std::string BesideProgram() { return platform::CurrentEnv()->ProgramDir() + "qmk.ini"; }

bool WritableFile(const std::string& path) {
  std::unique_ptr<platform::File> file;
  return platform::CurrentEnv()->OpenFile(path, platform::Access::kReadWrite, platform::Share::kDenyNone,
                                          platform::Disposition::kOpenExisting, &file) == platform::kOk;
}

std::string ParentDir(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

std::string ConfigFile() {
  if (!g_config_file.empty()) return g_config_file;
  if (WritableFile(BesideProgram())) return BesideProgram();
  return UserConfigFile();
}

void SetConfigFile(const std::string& path) { g_config_file = path; }

std::string UserConfigFile() { return XdgDir("XDG_CONFIG_HOME", ".config/") + "marrowick/qmk.ini"; }
std::string SystemConfigFile() { return g_system_config_file; }
void SetSystemConfigFile(const std::string& path) { g_system_config_file = path; }

std::string DefaultDataPath() {
  if (ConfigFile() == BesideProgram()) return platform::CurrentEnv()->ProgramDir() + "data/";
  return XdgDir("XDG_DATA_HOME", ".local/share/") + "marrowick/data/";
}

bool LoadDataPath(std::string* data_path, std::string* error) {
  const std::string file = ConfigFile();
  std::string value = platform::ReadProfileString(file, kSection, kKey);
  // The office's default stays in /etc: copying it into the user's file
  // would keep a workstation on the old directory after IT moves it.
  if (value.empty()) value = platform::ReadProfileString(SystemConfigFile(), kSection, kKey);
  if (value.empty()) {
    if (!StoreDataPath(DefaultDataPath(), error)) return false;
    value = platform::ReadProfileString(file, kSection, kKey);
  }
  *data_path = value;
  return true;
}

bool StoreDataPath(const std::string& data_path, std::string* error) {
  const std::string file = ConfigFile();
  // Only the user's own directory is made on demand; a --config file's
  // directory must already be there.
  if (g_config_file.empty() && file == UserConfigFile()) platform::CurrentEnv()->CreateDirectories(ParentDir(file));
  if (platform::WriteProfileString(file, kSection, kKey, data_path) != platform::kOk) {
    if (error != nullptr) *error = WriteFailure();
    return false;
  }
  return true;
}

bool LoadDataDirectory(std::string* error) {
  std::string path;
  const bool stored = LoadDataPath(&path, error);
  SetDataPath(path);
  // On a first start the default directory does not exist yet.  A
  // configured directory is never created here: a network drive that is not
  // mounted must not turn into an empty local directory.
  if (path == DefaultDataPath()) platform::CurrentEnv()->CreateDirectories(path.substr(0, path.size() - 1));
  return stored;
}

namespace {
std::string& DataPathValue() {
  static std::string value;
  return value;
}
}  // namespace

const std::string& DataPath() { return DataPathValue(); }
void SetDataPath(const std::string& path) { DataPathValue() = path; }

std::string ResourceDir(const std::string& relative) {
  const std::string program_dir = platform::CurrentEnv()->ProgramDir();
  if (platform::CurrentEnv()->FileExists(program_dir + relative)) return program_dir;
  return program_dir + "../share/marrowick/";
}

}  // namespace mw::model
