// The family screen: the family section of the statement for the current
// matter, one record of the family table found by its matter key.
#pragma once

#include <memory>

#include "dataset/tzdbf.h"
#include "schedules/screen_form.h"

namespace mw::controls {
class TTzDataSource;
}

namespace mw::schedules {

class TF_Family : public TScheduleScreen {
 public:
  explicit TF_Family(QWidget* parent = nullptr);
  ~TF_Family() override;

  dataset::TTzDbf& T_Family() { return *table_; }
  controls::TTzDataSource* DataSource1() const { return source_; }

  // Opens the family table and puts it on the current matter's record: a
  // found record is edited, else a new one is inserted with the matter set.
  void Position();

 private:
  void BuildUi();
  QWidget* BuildHead(TFieldMaker& make);
  QWidget* BuildPanel(TFieldMaker& make);

  std::unique_ptr<dataset::TTzDbf> table_;
  controls::TTzDataSource* source_;
};

// The Family command's screen: create, position, show, close.
void RunFamily(QWidget* parent);

}  // namespace mw::schedules
