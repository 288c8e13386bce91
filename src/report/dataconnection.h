#pragma once

// A named source of records for a report. The report engine knows nothing of
// tables: the program wraps each of its tables in one of these and binds it
// to the engine under the name the report project refers to.
//
// Cursor contract:
// - Before First() (and after Restore()) the connection is on the record its
//   table was on when it was bound; FieldText/FieldNumber read that record.
// - First() moves to the first record under the table's current order and
//   filter; Next() to the following one; Eof() is true past the last record
//   (and at once when no record passes). Field reads at Eof() give empty/0.
// - Restore() returns the table to the record it was on before First(), so
//   that a report never moves the program's tables.

#include <QString>

namespace mw::report {

class DataConnection {
 public:
  virtual ~DataConnection() = default;

  virtual QString Name() const = 0;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual void Restore() = 0;

  // A field of the current record as text, trailing blanks removed; empty for
  // an unknown field.
  virtual QString FieldText(const QString& field) const = 0;
  // A field of the current record as a number; 0 when empty, unknown or not numeric.
  virtual double FieldNumber(const QString& field) const = 0;
  // Whether the records have that field at all; a report that names a field
  // its connection lacks is refused before it runs.
  virtual bool HasField(const QString& field) const {
    (void)field;
    return true;
  }
};

}  // namespace mw::report
