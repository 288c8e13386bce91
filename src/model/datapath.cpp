#include "model/datapath.h"

#include "platform/env.h"
#include "platform/inifile.h"

namespace mw::model {
namespace {

constexpr char kSection[] = "Database";
constexpr char kKey[] = "Path";

std::string g_config_file;

std::string WriteFailure() { return "Unable to write to " + ConfigFile(); }

}  // namespace

std::string ConfigFile() {
  if (!g_config_file.empty()) return g_config_file;
  return platform::CurrentEnv()->ProgramDir() + "qmk.ini";
}

void SetConfigFile(const std::string& path) { g_config_file = path; }

std::string DefaultDataPath() { return platform::CurrentEnv()->ProgramDir() + "data/"; }

bool LoadDataPath(std::string* data_path, std::string* error) {
  const std::string file = ConfigFile();
  std::string value = platform::ReadProfileString(file, kSection, kKey);
  if (value.empty()) {
    if (!StoreDataPath(DefaultDataPath(), error)) return false;
    value = platform::ReadProfileString(file, kSection, kKey);
  }
  *data_path = value;
  return true;
}

bool StoreDataPath(const std::string& data_path, std::string* error) {
  if (platform::WriteProfileString(ConfigFile(), kSection, kKey, data_path) != platform::kOk) {
    if (error != nullptr) *error = WriteFailure();
    return false;
  }
  return true;
}

bool LoadDataDirectory(std::string* error) {
  std::string path;
  const bool stored = LoadDataPath(&path, error);
  SetDataPath(path);
  // On a first start the default directory beside the program does not
  // exist yet.  A configured directory is never created here: a network
  // drive that is not mounted must not turn into an empty local directory.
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

}  // namespace mw::model
