// The tool's use of the engine: start-up, opening and closing the one table
// a command works on, and locks that wait a little for other writers.
#pragma once

#include <string>

#include "dbf/table.h"

namespace mw::tool {

// Engine failures print "Error # <code> (<description>)" and the message to
// stderr and end the process with the code's exit status.
void InstallHaltHandler();
// Date settings from the system's regional settings, always with four-digit
// years so that no date loses its century on the way through the buffer.
void StartDates();

// Opens the table shared in the current work area, text translated to and
// from the OEM code page as the application does.
void OpenTable(const std::string& table, bool read_only);
void CloseTable();
dbf::Table& CurrentTableOrDie();

// The field of the open table with that name (any case); refuses unknown
// names with a list of the table's fields.
const dbf::FieldDef& FieldNamed(const std::string& name);

// Tries lock() again for about two seconds while another process holds the
// lock; refuses with a clear message when it never comes free.
void LockOrFail(bool (*lock)(), const std::string& what);

}  // namespace mw::tool
