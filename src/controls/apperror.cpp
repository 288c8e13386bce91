#include "controls/apperror.h"

#include <QApplication>

#include "controls/interaction.h"
#include "controls/textbridge.h"
#include "dataset/tzdbf.h"
#include "platform/codepage.h"

namespace mw::controls {
namespace {

ErrorHandler& Handler() {
  static ErrorHandler handler;
  return handler;
}

}  // namespace

void ShowApplicationError(const std::exception& error) {
  if (dynamic_cast<const dataset::EAbort*>(&error) != nullptr) return;
  if (Handler()) {
    Handler()(error);
    return;
  }
  QString caption = QApplication::applicationDisplayName();
  if (caption.isEmpty()) caption = QApplication::applicationName();
  UI().Error(caption, ToQString(error.what()));
}

ErrorHandler SetApplicationErrorHandler(ErrorHandler handler) {
  ErrorHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

bool Guarded(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    ShowApplicationError(e);
  }
  return false;
}

void InstallDatasetMessageBox() {
  dataset::SetMessageSink([](const std::string& text) { UI().Message(ToQString(platform::OemToAnsi(text))); });
}

}  // namespace mw::controls
