// The settings every data-aware control shares: its data source and the
// name of its field.  A control is named after its field when it has no
// name yet, so that screens and tests find it by the field's name.
#pragma once

#include <QString>
#include <QWidget>

#include "controls/datasource.h"

namespace mw::controls {

class TTzFieldBinding {
 public:
  explicit TTzFieldBinding(QWidget* control) : control_(control) {}

  TTzDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TTzDataSource* source) { link_.SetDataSource(source); }
  QString DataField() const { return QString::fromStdString(link_.FieldName()); }
  void SetDataField(const QString& name) {
    if (control_->objectName().isEmpty()) control_->setObjectName(name);
    link_.SetFieldName(name.toStdString());
  }
  dataset::TTzField* Field() const { return link_.Field(); }
  TTzFieldDataLink& DataLink() { return link_; }

 protected:
  TTzFieldDataLink link_;

 private:
  QWidget* control_;
};

}  // namespace mw::controls
