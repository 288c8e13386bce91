// The application object: the top-level error handler of every command and
// the engine's "Program halted." box.
#pragma once

#include <QApplication>

namespace mw::app {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  // Any exception of a command ends that command and is shown here; the
  // program goes on.  Abandoned operations (EAbort) are silent.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Prepares the engine for the run: date settings, expression hooks, and the
// halt handler that shows "Program halted." and ends with the error code.
void InitialiseEngine(bool gui);

}  // namespace mw::app
