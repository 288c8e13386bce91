#include "dataset/consistent_read.h"

#include "dataset/tzdbf.h"

namespace mw::dataset {

TConsistentRead::TConsistentRead(const TTzDbf& ds) : registration_(ds.WorkArea()) {}

}  // namespace mw::dataset
