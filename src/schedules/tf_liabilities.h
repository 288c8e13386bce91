// The liabilities screen: the eight liability schedules of the current
// matter, each with its own records.
#pragma once

#include "schedules/schedule_form.h"

namespace mw::schedules {

class TF_Liabilities : public TScheduleForm {
 public:
  explicit TF_Liabilities(model::MatterSession& session, QWidget* parent = nullptr);
};

void RunLiabilities(QWidget* parent, model::MatterSession& session);

}  // namespace mw::schedules
