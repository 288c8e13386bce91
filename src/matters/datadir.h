// Changing the data directory: the chooser, DataPath and qmk.ini.
#pragma once

#include <QString>

namespace mw::matters {

// Loads DataPath from qmk.ini (writing the default when none is set); a
// failed write is shown as "Unable to write to <file>".
void LoadDataDirectory();

// Shows the directory chooser starting at the configured path.  On a choice
// sets DataPath to the directory + "/" and stores it; *chosen receives the
// directory as the chooser returned it.  False when cancelled or when the
// configuration file could not be written.
bool ChangeDataDirectory(QString* chosen);

}  // namespace mw::matters
