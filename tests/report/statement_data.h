#pragma once

// A whole matter in memory, bound under the connection names the statement
// uses, with the parameters the print sets.

#include <QMap>
#include <QString>
#include <memory>
#include <vector>

#include "report/fake_connection.h"

namespace mw::report {
class ReportEngine;
}

namespace mw::testing {

struct StatementData {
  StatementData();

  FakeConnection& operator[](const QString& name);
  void Bind(report::ReportEngine& engine);
  // The 28 schedule connections (assets, liabilities, transfers, support).
  static const QStringList& ScheduleNames();

  std::vector<std::unique_ptr<FakeConnection>> connections;
  QMap<QString, QString> params;
};

}  // namespace mw::testing
