#include "app/application.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "controls/interaction.h"
#include "dataset/tzdbf.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "index/expr.h"
#include "index/semaphore.h"
#include "platform/codepage.h"

namespace mw::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Marrowick");
  setOrganizationName("Quorvane");
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const dataset::EAbort&) {
    return false;
  } catch (const std::exception& e) {
    controls::UI().Error("Marrowick", QString::fromStdString(platform::AnsiToUtf8(e.what())));
    return false;
  }
}

void InitialiseEngine(bool gui) {
  dbf::DateStartup();
  index::InstallExpressionHooks();
  dbf::SetRaiseErrors(false);
  dbf::SetReportErrors(true);
  dbf::SetHaltHandler([gui](uint16_t code, const std::string& text) {
    // Out of every semaphore file before the box waits for the user: our
    // reader or writer's mark would keep every other workstation waiting.
    // The tables stay open for the windows behind the box until the end.
    try {
      index::LogOutOfAllSemaphores();
    } catch (...) {
    }
    const QString message = QString::fromStdString(platform::AnsiToUtf8(text));
    if (gui && qApp != nullptr) {
      QMessageBox box(QMessageBox::Critical, "Program halted.", message, QMessageBox::Ok,
                      QApplication::activeWindow());
      box.exec();
    } else {
      std::fprintf(stderr, "Program halted.\n%s\n", message.toLocal8Bit().constData());
    }
    try {
      dbf::ShutdownEngine();
    } catch (...) {
    }
    std::exit(dbf::ExitStatusFor(code));
  });
  dataset::SetMessageSink([gui](const std::string& text) {
    const QString message = QString::fromStdString(platform::AnsiToUtf8(text));
    if (gui) {
      controls::UI().Message(message);
    } else {
      std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
  });
}

}  // namespace mw::app
