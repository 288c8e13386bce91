#pragma once

// In-memory records standing in for a table: offered in the order given, the
// "home" record being the one the table is on when the report starts.

#include <QMap>
#include <QString>
#include <vector>

#include "report/dataconnection.h"

namespace mw::testing {

using Record = QMap<QString, QString>;

class FakeConnection : public report::DataConnection {
 public:
  FakeConnection(QString name, std::vector<Record> records, int home = 0)
      : name_(std::move(name)), records_(std::move(records)), home_(home), pos_(home) {}

  QString Name() const override { return name_; }
  void First() override {
    ++iterations_;
    pos_ = 0;
  }
  void Next() override { ++pos_; }
  bool Eof() const override { return pos_ < 0 || pos_ >= static_cast<int>(records_.size()); }
  void Restore() override { pos_ = home_; }
  QString FieldText(const QString& field) const override { return Eof() ? QString() : records_[pos_].value(field); }
  double FieldNumber(const QString& field) const override { return FieldText(field).toDouble(); }

  int Position() const { return pos_; }
  int Home() const { return home_; }
  int Iterations() const { return iterations_; }
  std::vector<Record>& Records() { return records_; }

 private:
  QString name_;
  std::vector<Record> records_;
  int home_;
  int pos_;
  int iterations_ = 0;
};

}  // namespace mw::testing
