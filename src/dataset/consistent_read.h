// A walk over a dataset that reads the table as one consistent whole: the
// index semaphore counts one reader for the whole walk instead of one per
// step, so a writer on another workstation waits for the walk (a moment)
// rather than changing the order under it.
#pragma once

#include "index/semaphore.h"

namespace mw::dataset {

class TTzDbf;

class TConsistentRead {
 public:
  // The dataset must be open; the registration ends with the object.
  explicit TConsistentRead(const TTzDbf& ds);
  TConsistentRead(const TConsistentRead&) = delete;
  TConsistentRead& operator=(const TConsistentRead&) = delete;

 private:
  index::ReadRegistration registration_;
};

}  // namespace mw::dataset
