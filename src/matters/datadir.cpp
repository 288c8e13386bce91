#include "matters/datadir.h"

#include "app/datapath.h"
#include "controls/interaction.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/inifile.h"

namespace mw::matters {

void LoadDataDirectory() {
  std::string path, error;
  if (!app::LoadDataPath(&path, &error)) controls::UI().Message(QString::fromStdString(error));
  app::SetDataPath(path);
  // On a first start the default directory beside the program does not
  // exist yet.  A configured directory is never created here: a network
  // drive that is not mounted must not turn into an empty local directory.
  if (path == app::DefaultDataPath()) platform::CurrentEnv()->CreateDirectories(path.substr(0, path.size() - 1));
}

bool ChangeDataDirectory(QString* chosen) {
  const std::string start = platform::ReadProfileString(app::ConfigFile(), "Database", "Path");
  QString dir = controls::UI().ChooseDirectory(QString::fromStdString(start));
  if (dir.isEmpty()) return false;
  if (chosen != nullptr) *chosen = dir;
  std::string path = dir.toStdString();
  path += '/';  // as chosen, plus the separator; a root directory gets two
  app::SetDataPath(path);
  std::string error;
  if (!app::StoreDataPath(path, &error)) {
    controls::UI().Message(QString::fromStdString(error));
    return false;
  }
  return true;
}

}  // namespace mw::matters
