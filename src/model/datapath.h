// Where the tables live: the data directory named in qmk.ini (section
// "Database", key "Path"), and where the program's own files are.
//
// Which qmk.ini: the one named by SetConfigFile (--config); else qmk.ini
// beside the program when it is there and writable (a build tree, a copy on
// a share); else the user's own, $XDG_CONFIG_HOME/marrowick/qmk.ini.  When
// that names no directory, the office's default from the system-wide
// /etc/marrowick/qmk.ini holds; without one, a directory of the user's is
// chosen and written back.
#pragma once

#include <string>

namespace mw::model {

std::string ConfigFile();
void SetConfigFile(const std::string& path);

// The user's qmk.ini ($XDG_CONFIG_HOME, else ~/.config, + /marrowick/qmk.ini).
std::string UserConfigFile();
// /etc/marrowick/qmk.ini; tests name another.
std::string SystemConfigFile();
void SetSystemConfigFile(const std::string& path);

// The directory chosen when nothing names one: "data/" beside the program
// when qmk.ini is there, else $XDG_DATA_HOME (~/.local/share)/marrowick/data/.
std::string DefaultDataPath();

// Reads Database/Path; when empty takes the system-wide one, and failing
// that writes the default and reads it again.  The value is used exactly as
// stored.  A failed write sets *error to "Unable to write to <config file>"
// and returns false.
bool LoadDataPath(std::string* data_path, std::string* error);
// Writes data_path to Database/Path; same failure text.
bool StoreDataPath(const std::string& data_path, std::string* error);

// The start of a run or of a window: DataPath from qmk.ini (LoadDataPath,
// the value set even when the write failed), and the default directory
// created when that is the one named.  False with *error set when the
// configuration file could not be written.
bool LoadDataDirectory(std::string* error);

// DataPath for the run: empty until the first load.  Table file names are
// appended to it directly.
const std::string& DataPath();
void SetDataPath(const std::string& path);

// The directory, ending in '/', that holds the program's file `relative`
// (such as "Reports/Marrowick.mrp"): the program's own directory when the
// file is there (a build tree), else the installed ../share/marrowick/.
std::string ResourceDir(const std::string& relative);

}  // namespace mw::model
