// The office's attorneys: one row per attorney (name, firm, address,
// telephone, e-mail, the office's default), typed in a grid over
// Attorney.dbf. The statement's certification prints the attorney a matter
// names in its support record, else the one marked as the default.
#pragma once

#include <QDialog>

#include "dataset/tzdbf.h"

namespace mw::controls {
class TTzDataSource;
class TTzDbGrid;
}  // namespace mw::controls

namespace mw::app {

class TF_Attorneys : public QDialog {
 public:
  // Opens (creating when missing) the attorney table of the data directory.
  explicit TF_Attorneys(const std::string& data_path, QWidget* parent = nullptr);
  ~TF_Attorneys() override;

  dataset::TTzDbf& Table() { return table_; }

 protected:
  void done(int result) override;

 private:
  dataset::TTzDbf table_;
  controls::TTzDataSource* source_;
  controls::TTzDbGrid* grid_;
};

}  // namespace mw::app
