#pragma once

// "Output Options": where the report goes, printer, preview or file.

#include <QDialog>

#include "report/outputoptions.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mw::report {

class OutputDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OutputDialog(const OutputOptions& initial, QWidget* parent = nullptr);

  OutputOptions Options() const;

 private:
  void UpdateState();
  void Browse();

  QRadioButton* printer_;
  QRadioButton* preview_;
  QRadioButton* file_;
  QComboBox* format_;
  QLineEdit* file_name_;
  QPushButton* browse_;
  QPushButton* ok_;
};

}  // namespace mw::report
