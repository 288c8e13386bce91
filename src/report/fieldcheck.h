#pragma once

// Checks, before a report runs, that every field it names exists in the
// table bound to its connection, so that a misspelt name is an error rather
// than a line that silently prints empty.

#include <QMap>
#include <QString>

#include "report/project.h"

namespace mw::report {

class DataConnection;

// Throws ReportError naming the first field the report reads from a bound
// connection that does not have it (with the connection and the project's
// line).  Connections that are not bound are not checked: their records
// read as absent.
void CheckFields(const Node& report, const QMap<QString, DataConnection*>& connections);

}  // namespace mw::report
