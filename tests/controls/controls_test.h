// One executable runs every Qt Test class of the controls; each file
// registers its class with MW_CONTROLS_TEST.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace mw::testing {

std::vector<std::function<QObject*()>>& ControlsTests();

struct RegisterControlsTest {
  explicit RegisterControlsTest(std::function<QObject*()> make) { ControlsTests().push_back(std::move(make)); }
};

}  // namespace mw::testing

#define MW_CONTROLS_TEST(Class) \
  namespace {                   \
  const ::mw::testing::RegisterControlsTest registered_test([] { return static_cast<QObject*>(new Class); }); \
  }
