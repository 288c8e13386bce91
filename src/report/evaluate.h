#pragma once

// Turns a <report> element into a Document by reading the bound data
// connections and the parameters: substitutes placeholders, iterates tables,
// forms the sums, chooses conditional branches.

#include <QMap>
#include <QString>

#include "report/document.h"
#include "report/numberformat.h"
#include "report/project.h"

namespace mw::report {

class DataConnection;

struct EvalInput {
  QMap<QString, QString> params;
  QMap<QString, DataConnection*> connections;
  NumberFormat numbers;
  // Figures the program computed: numbers read as {var:name}; a table's
  // total by its connection, a group's by connection and group
  // (GroupKey).  Given ones are shown as they are, never added up again.
  QMap<QString, double> figures = {};
  QMap<QString, double> totals = {};
  QMap<QString, double> group_totals = {};
};

inline QString GroupKey(const QString& connection, const QString& group) { return connection + '\n' + group; }

Document Evaluate(const Node& report, const EvalInput& input);

}  // namespace mw::report
