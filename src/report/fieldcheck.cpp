#include "report/fieldcheck.h"

#include <QRegularExpression>

#include "report/dataconnection.h"
#include "report/reporterror.h"

namespace mw::report {
namespace {

class FieldChecker {
 public:
  FieldChecker(const QString& report, const QMap<QString, DataConnection*>& connections)
      : report_(report), connections_(connections) {}

  void Walk(const Node& n, const QString& row) {
    if (n.tag.isEmpty()) {
      Placeholders(n.text, row, n.line);
      return;
    }
    QString inner = row;
    if (n.tag == "table" || n.tag == "record") {
      const QString c = n.Attr("connection");
      if (n.tag == "table") inner = c;
      for (const char* attr : {"group", "key"}) {
        if (n.attrs.contains(attr)) Require(c, n.Attr(attr), n.line);
      }
    }
    if (n.tag == "column") {
      for (const char* attr : {"field", "sum"}) {
        if (n.attrs.contains(attr)) Require(row, n.Attr(attr), n.line);
      }
    }
    for (auto it = n.attrs.begin(); it != n.attrs.end(); ++it) Placeholders(it.value(), inner, n.line);
    for (const Node& c : n.children) Walk(c, inner);
  }

 private:
  // {field:Conn.name}, {field:name} (the table's row) and {sum:Conn.name}.
  void Placeholders(const QString& text, const QString& row, int line) {
    static const QRegularExpression ref("\\{(field|sum):([^}|]+)");
    for (auto it = ref.globalMatch(text); it.hasNext();) {
      const QString target = it.next().captured(2).trimmed();
      const int dot = target.indexOf('.');
      if (dot >= 0) {
        Require(target.left(dot), target.mid(dot + 1), line);
      } else {
        Require(row, target, line);
      }
    }
  }

  void Require(const QString& connection, const QString& field, int line) {
    DataConnection* c = connections_.value(connection, nullptr);
    if (c == nullptr || field.isEmpty() || c->HasField(field)) return;
    throw ReportError(QString("The report \"%1\" reads the field \"%2\" of %3 (line %4 of the project), "
                              "which its table does not have.")
                          .arg(report_, field, connection)
                          .arg(line));
  }

  QString report_;
  const QMap<QString, DataConnection*>& connections_;
};

}  // namespace

void CheckFields(const Node& report, const QMap<QString, DataConnection*>& connections) {
  FieldChecker checker(report.Attr("name"), connections);
  for (const Node& c : report.children) checker.Walk(c, QString());
}

}  // namespace mw::report
