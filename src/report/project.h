#pragma once

// The report project file: an XML document (format in docs/report-format.md)
// read into a plain element tree. Checking which elements and attributes are
// known happens here, once, so that the evaluator can trust the tree.

#include <QMap>
#include <QString>
#include <vector>

namespace mw::report {

struct Node {
  QString tag;  // empty for a text node
  QString text;
  QMap<QString, QString> attrs;
  std::vector<Node> children;
  int line = 0;

  QString Attr(const QString& name, const QString& fallback = QString()) const {
    return attrs.value(name, fallback);
  }
  double Number(const QString& name, double fallback) const;
  bool Flag(const QString& name) const;
};

struct Project {
  QString path;
  std::vector<Node> reports;  // <report> elements

  const Node* Find(const QString& name) const;
};

// Reads and checks a project; throws ReportError with the file name, line and
// fault when the file cannot be read or is not a project.
Project LoadProject(const QString& path);
Project ParseProject(const QByteArray& xml, const QString& path);

}  // namespace mw::report
