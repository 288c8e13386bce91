// A table offered to the report: its records from first to last in its
// current order and under its filter; the table is left where it was.
#pragma once

#include <QString>

#include "report/dataconnection.h"

namespace mw::dataset {
class TTzDbf;
}

namespace mw::printing {

class TableConnection : public report::DataConnection {
 public:
  TableConnection(QString name, dataset::TTzDbf* table) : name_(std::move(name)), table_(table) {}

  QString Name() const override { return name_; }
  void First() override;
  void Next() override;
  bool Eof() const override;
  void Restore() override;
  QString FieldText(const QString& field) const override;
  double FieldNumber(const QString& field) const override;

 private:
  QString name_;
  dataset::TTzDbf* table_;
  uint32_t saved_ = 0;
  bool walking_ = false;
  bool at_end_ = false;
};

}  // namespace mw::printing
