// The assets screen: the eighteen asset schedules of the current matter,
// cash accounts (A) to other assets (F), each with its own records.
#pragma once

#include "schedules/schedule_form.h"

namespace mw::schedules {

class TF_Assets : public TScheduleForm {
 public:
  // The schedules are the session's datasets, on its current matter.
  explicit TF_Assets(model::MatterSession& session, QWidget* parent = nullptr);
};

// The Forms command's screen: created, positioned, shown modally, closed.
void RunAssets(QWidget* parent, model::MatterSession& session);

}  // namespace mw::schedules
