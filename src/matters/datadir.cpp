#include "matters/datadir.h"

#include <QDir>
#include <QFileInfo>

#include "controls/interaction.h"
#include "model/datapath.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/inifile.h"

namespace mw::matters {
namespace {

// A directory typed in the chooser that does not exist yet is made, with
// its missing parents, once the user has confirmed it.
bool EnsureDirectory(const QString& dir) {
  const QFileInfo info(dir);
  if (info.isDir()) return true;
  if (info.exists()) {
    controls::UI().Message(dir + " is not a directory.");
    return false;
  }
  if (!controls::UI().Confirm("The directory " + dir + " does not exist. Create it?")) return false;
  if (QDir().mkpath(dir)) return true;
  controls::UI().Message("Unable to create the directory " + dir);
  return false;
}

}  // namespace

void LoadDataDirectory() {
  std::string error;
  if (!model::LoadDataDirectory(&error)) controls::UI().Message(QString::fromStdString(error));
}

bool ChangeDataDirectory(QString* chosen) {
  const std::string start = platform::ReadProfileString(model::ConfigFile(), "Database", "Path");
  QString dir = controls::UI().ChooseDirectory(QString::fromStdString(start));
  if (dir.isEmpty() || !EnsureDirectory(dir)) return false;
  if (chosen != nullptr) *chosen = dir;
  std::string path = dir.toStdString();
  path += '/';  // as chosen, plus the separator; a root directory gets two
  model::SetDataPath(path);
  std::string error;
  if (!model::StoreDataPath(path, &error)) {
    controls::UI().Message(QString::fromStdString(error));
    return false;
  }
  return true;
}

}  // namespace mw::matters
