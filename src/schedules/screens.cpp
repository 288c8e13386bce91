#include "schedules/screens.h"

namespace mw::schedules {

Screens AllScreens() {
  Screens s;
  return s;
}

}  // namespace mw::schedules
