#include "schedules/tf_assets.h"


namespace mw::schedules {

// The schedules' components (t_cash ... T_other2) and their handlers
// (t_cashAfterInsert, t_cashBeforePost, ...) are the panels'.
TF_Assets::TF_Assets(model::MatterSession& session, QWidget* parent)
    : TScheduleForm(model::AssetSchedules(), "Assets - ", session, parent) {
  setObjectName("TF_Assets");
}

void RunAssets(QWidget* parent, model::MatterSession& session) { RunScheduleScreen<TF_Assets>(parent, session); }

}  // namespace mw::schedules
