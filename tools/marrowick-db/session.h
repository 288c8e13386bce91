// The tool's use of the engine: start-up, and opening and closing the one
// table a reading command works on.
#pragma once

#include <functional>
#include <string>

#include "dbf/table.h"

namespace mw::tool {

// Engine failures log out of every semaphore file and close every work
// area, then print "Error # <code> (<description>)", the message and the
// stop note to stderr and end the process with the code's exit status.
void InstallHaltHandler();
// What a command had done when it was stopped (an import: how many rows
// went in), said after the error; an empty function says nothing.
void SetStopNote(std::function<std::string()> note);
std::string StopNote();
// Date settings from the system's regional settings, always with four-digit
// years so that no date loses its century on the way through the buffer.
void StartDates();

// Opens the table shared in the current work area, text translated to and
// from the OEM code page as the application does.
void OpenTable(const std::string& table, bool read_only);
void CloseTable();
dbf::Table& CurrentTableOrDie();

}  // namespace mw::tool
