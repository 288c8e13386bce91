// Where the tables live: the data directory named in qmk.ini beside the
// program (section "Database", key "Path").
#pragma once

#include <string>

namespace mw::model {

// qmk.ini in the program's directory, unless SetConfigFile named another.
std::string ConfigFile();
void SetConfigFile(const std::string& path);

// The default data directory: program directory + "data/".
std::string DefaultDataPath();

// Reads Database/Path; when empty writes the default and reads it again.
// The value is used exactly as stored.  A failed write sets *error to
// "Unable to write to <config file>" and returns false.
bool LoadDataPath(std::string* data_path, std::string* error);
// Writes data_path to Database/Path; same failure text.
bool StoreDataPath(const std::string& data_path, std::string* error);

// The start of a run or of a window: DataPath from qmk.ini (LoadDataPath,
// the value set even when the write failed), and the default directory
// beside the program created when that is the one named.  False with *error
// set when the configuration file could not be written.
bool LoadDataDirectory(std::string* error);

// DataPath for the run: empty until the first load.  Table file names are
// appended to it directly.
const std::string& DataPath();
void SetDataPath(const std::string& path);

}  // namespace mw::model
