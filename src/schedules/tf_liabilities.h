// The liabilities screen: the eight liability schedules of the current
// matter, each with its own records.
#pragma once

#include "schedules/schedule_form.h"

namespace mw::schedules {

class TF_Liabilities : public TScheduleForm {
 public:
  // matter: as for the assets screen.
  explicit TF_Liabilities(QWidget* parent = nullptr, MatterSource matter = {});
};

void RunLiabilities(QWidget* parent);

}  // namespace mw::schedules
