// The application's top-level error handler, as the controls reach it.
//
// Exceptions must not leave a Qt event handler, so the controls catch what
// the dataset throws while the user works (a text that is not a number, a
// refused post) and hand it here.  An EAbort is silent by design.
#pragma once

#include <exception>
#include <functional>

namespace mw::controls {

using ErrorHandler = std::function<void(const std::exception& error)>;

// Shows the error: by default in an error box through UI(), captioned with
// the application's name.  The application shell may install its own.
void ShowApplicationError(const std::exception& error);
ErrorHandler SetApplicationErrorHandler(ErrorHandler handler);

// Runs fn; an exception is shown by the handler above (EAbort silently).
// True when fn finished without one.
bool Guarded(const std::function<void()>& fn);

// Shows the dataset's own messages (lock failures, field corrections) with
// UI().Message, converted from the engine's code page.
void InstallDatasetMessageBox();

}  // namespace mw::controls
