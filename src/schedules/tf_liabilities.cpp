#include "schedules/tf_liabilities.h"

#include "app/datapath.h"
#include "schedules/schedule_matter.h"

namespace mw::schedules {

TF_Liabilities::TF_Liabilities(QWidget* parent, MatterSource matter)
    : TScheduleForm(LiabilitySchedules(), "Liabilities - ", OrCurrentMatter(std::move(matter)), parent) {
  setObjectName("TF_Liabilities");
  // The accounts payable open on the matter's first record.
  first_record_schedule_ = 0;
}

void RunLiabilities(QWidget* parent) { RunScheduleScreen<TF_Liabilities>(parent, app::DataPath()); }

}  // namespace mw::schedules
