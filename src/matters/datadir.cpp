#include "matters/datadir.h"

#include "controls/interaction.h"
#include "model/datapath.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/inifile.h"

namespace mw::matters {

void LoadDataDirectory() {
  std::string error;
  if (!model::LoadDataDirectory(&error)) controls::UI().Message(QString::fromStdString(error));
}

bool ChangeDataDirectory(QString* chosen) {
  const std::string start = platform::ReadProfileString(model::ConfigFile(), "Database", "Path");
  QString dir = controls::UI().ChooseDirectory(QString::fromStdString(start));
  if (dir.isEmpty()) return false;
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
