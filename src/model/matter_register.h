// The register of matters as the selection dialog lists them: its own view
// of the general table, open while the dialog is, in matter order.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace mw::dataset {
class TTzDbf;
}

namespace mw::model {

class MatterRegister {
 public:
  MatterRegister();
  ~MatterRegister();
  MatterRegister(const MatterRegister&) = delete;
  MatterRegister& operator=(const MatterRegister&) = delete;

  // (Re)opens the view on data_path's General.dbf.
  void Open(const std::string& data_path);
  void Close();
  // Every visible matter in key order, read as one consistent whole under
  // one reader registration of the index (a writer elsewhere waits for the
  // walk, a moment); empty when the view is not open.
  std::vector<std::string> Names();

 private:
  std::unique_ptr<dataset::TTzDbf> view_;
};

}  // namespace mw::model
