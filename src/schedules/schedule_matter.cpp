#include "schedules/schedule_matter.h"

#include "matters/tf_general.h"

namespace mw::schedules {

MatterSource OrCurrentMatter(MatterSource matter) {
  if (matter) return matter;
  return [] { return matters::CurrentMatter(); };
}

}  // namespace mw::schedules
