// The current matter as the schedule screens read it.
#pragma once

#include "schedules/positioning.h"

namespace mw::schedules {

// matter itself, or the general information screen's CurrentMatter when empty.
MatterSource OrCurrentMatter(MatterSource matter);

}  // namespace mw::schedules
