#include <QApplication>
#include <QTest>
#include <memory>

#include "controls/controls_test.h"

namespace mw::testing {

std::vector<std::function<QObject*()>>& ControlsTests() {
  static std::vector<std::function<QObject*()>> tests;
  return tests;
}

}  // namespace mw::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int failed = 0;
  for (const auto& make : mw::testing::ControlsTests()) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  return failed;
}
