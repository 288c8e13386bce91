// What the matter screens need from the main window.
#pragma once

namespace mw::matters {

class MatterShell {
 public:
  virtual ~MatterShell() = default;
  // The main window's Open command: the matter selection dialog.
  virtual void OpenCommand() = 0;
  // Ends the program at once (the selection dialog's "Quit program").
  virtual void QuitProgram() = 0;
};

}  // namespace mw::matters
