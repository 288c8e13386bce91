#include "schedules/tf_assets.h"

#include "app/datapath.h"
#include "schedules/schedule_matter.h"

namespace mw::schedules {

// The schedules' components (t_cash ... T_other2) and their handlers
// (t_cashAfterInsert, t_cashBeforePost, ...) are the panels'.
TF_Assets::TF_Assets(QWidget* parent, MatterSource matter)
    : TScheduleForm(AssetSchedules(), "Assets - ", OrCurrentMatter(std::move(matter)), parent) {
  setObjectName("TF_Assets");
}

void RunAssets(QWidget* parent) { RunScheduleScreen<TF_Assets>(parent, app::DataPath()); }

}  // namespace mw::schedules
