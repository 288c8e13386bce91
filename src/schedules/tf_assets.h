// The assets screen: the eighteen asset schedules of the current matter,
// cash accounts (A) to other assets (F), each with its own records.
#pragma once

#include "schedules/schedule_form.h"

namespace mw::schedules {

class TF_Assets : public TScheduleForm {
 public:
  // matter: the current matter, read afresh at every filter test and
  // insert; the general information screen's by default.
  explicit TF_Assets(QWidget* parent = nullptr, MatterSource matter = {});
};

// The Forms command's screen: created, positioned, shown modally, closed.
void RunAssets(QWidget* parent);

}  // namespace mw::schedules
