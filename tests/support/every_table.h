// Every table of the statement, empty, as the screens leave a data directory
// once each has been opened (a print refuses a directory that lacks one).
#pragma once

#include "dataset/tzdbf.h"
#include "model/catalogue.h"
#include "model/datapath.h"

namespace mw::testing {

inline void CreateEveryTable() {
  for (const model::TableDef& def : model::Catalogue()) {
    dataset::TTzDbf ds("Create");
    model::Configure(ds, def, model::DataPath());
    ds.Open();
    ds.Close();
  }
}

}  // namespace mw::testing
