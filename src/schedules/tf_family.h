// The family screen: the family section of the statement for the current
// matter, one record of the family table found by its matter key.
#pragma once

#include "dataset/tzdbf.h"
#include "schedules/screen_form.h"

namespace mw::schedules {

class TF_Family : public TOneTableScreen {
 public:
  explicit TF_Family(model::MatterSession& session, QWidget* parent = nullptr);

  dataset::TTzDbf& T_Family() const { return Dataset(); }

  // Opens the family table and puts it on the current matter's record: a
  // found record is edited, else a new one is inserted with the matter set.
  void Position() override;

 private:
  void BuildUi();
  QWidget* BuildHead(TFieldMaker& make);
  QWidget* BuildPanel(TFieldMaker& make);

};

// The Family command's screen: create, position, show, close.
void RunFamily(QWidget* parent, model::MatterSession& session);

}  // namespace mw::schedules
