#include "schedules/tf_liabilities.h"


namespace mw::schedules {

TF_Liabilities::TF_Liabilities(model::MatterSession& session, QWidget* parent)
    : TScheduleForm(model::LiabilitySchedules(), "Liabilities - ", session, parent) {
  setObjectName("TF_Liabilities");
  // The accounts payable open on the matter's first record.
  first_record_schedule_ = 0;
}

void RunLiabilities(QWidget* parent, model::MatterSession& session) {
  RunScheduleScreen<TF_Liabilities>(parent, session);
}

}  // namespace mw::schedules
