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
};

Document Evaluate(const Node& report, const EvalInput& input);

}  // namespace mw::report
