// Bulk loading: a data directory of many matters, for measurements.
#pragma once

#include <cstdint>
#include <string>

namespace mw::workload {

struct GenerateOptions {
  std::string dir;      // created when missing; must not hold tables yet
  int matters = 10;
  uint64_t seed = 1;
  bool progress = true;  // a line on stderr as the work goes on
};

// Writes the directory through the application's own write paths with the
// tables opened exclusively, and a qmk.ini in it that names it, so that
// `marrowick --config DIR/qmk.ini` opens it.  Returns 0, or 1 with a
// message on stderr.
int Generate(const GenerateOptions& options);

}  // namespace mw::workload
