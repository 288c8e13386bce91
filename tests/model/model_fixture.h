// The matter layer's tests run on the engine fixture's scratch directory,
// which is also the data directory.
#pragma once

#include "dbf/engine_fixture.h"
#include "model/datapath.h"

namespace mw::testing {

class ModelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    model::SetDataPath(dir_.path() + "/");
  }
  void TearDown() override {
    model::SetDataPath("");
    EngineTest::TearDown();
  }
};

}  // namespace mw::testing
