// The schedule screens as the main window's Forms commands run them: each
// creates its screen, positions its tables on the session's current matter, shows it
// modally and destroys it.  A screen not built yet is a null function.
#pragma once

#include <functional>

class QWidget;

namespace mw::model {
class MatterSession;
}

namespace mw::schedules {

using ScreenRunner = std::function<void(QWidget* parent, model::MatterSession& session)>;

struct Screens {
  ScreenRunner family, expenses, income, assets, liabilities, summary;
};

// The screens this build has.
Screens AllScreens();

}  // namespace mw::schedules
