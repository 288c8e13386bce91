// The matter layer's tests run on the engine fixture's scratch directory,
// which is also the data directory.
#pragma once

#include <memory>
#include <string>

#include "dataset/tzdbf.h"
#include "dbf/engine_fixture.h"
#include "model/catalogue.h"
#include "model/datapath.h"
#include "platform/env.h"
#include "support/every_table.h"

namespace mw::testing {

// An Env whose opens of one table file (by name) go through a file the
// test makes; everything else as the target does it.
template <typename Watched>
class WatchingEnv : public platform::EnvWrapper {
 public:
  WatchingEnv(platform::Env* target, std::string file_name, Watched* state)
      : EnvWrapper(target), file_name_(std::move(file_name)), state_(state) {}
  int OpenFile(const std::string& path, platform::Access access, platform::Share share,
               platform::Disposition disposition, std::unique_ptr<platform::File>* out) override {
    const int rc = target()->OpenFile(path, access, share, disposition, out);
    if (rc == 0 && path.size() >= file_name_.size() &&
        path.compare(path.size() - file_name_.size(), file_name_.size(), file_name_) == 0) {
      *out = state_->Wrap(std::move(*out));
    }
    return rc;
  }

 private:
  std::string file_name_;
  Watched* state_;
};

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
  static void CreateEveryTable() { mw::testing::CreateEveryTable(); }
};

}  // namespace mw::testing
