// The engine's error state: one code and one message for the whole process.
//
// Operations clear the code at their start, record failures with
// RecordError and test ErrorCode() after each step.  With the report switch
// on (the default) a recorded error is delivered at once: raised as an
// EVelmorError when the raise switch is on, otherwise handed to the halt
// handler, which shows "Program halted." and ends the process with the code.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace mw::dbf {

class EVelmorError : public std::runtime_error {
 public:
  EVelmorError(uint16_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
  uint16_t code() const { return code_; }

 private:
  uint16_t code_;
};

// "Error # <code> (<description>)"; empty for 0.
std::string Describe(uint16_t code);
// The description alone ("Undefined error" for unknown codes).
const char* Description(uint16_t code);

uint16_t ErrorCode();
const std::string& LastMessage();
void ClearError();
void RecordError(uint16_t code, const std::string& message);
// Describe(code) + CR LF + message once after a report, then empty.
std::string FetchErrorText();

bool SetReportErrors(bool on);  // returns the previous setting
bool SetRaiseErrors(bool on);
bool ReportErrors();
bool RaiseErrors();
bool Halting();

// Receives the text of a halting report and ends the process; the default
// prints to stderr and exits.  The GUI installs one that shows a message box.
using HaltHandler = std::function<void(uint16_t code, const std::string& text)>;
HaltHandler SetHaltHandler(HaltHandler handler);
// The exit status for an engine code: never 0 for a failure and always below
// 126, so that no engine failure reads to a shell as a signal.  Codes 1-106
// (the operating system's: 2 file not found, 5 access denied, 32 sharing
// violation, 33 lock violation, 100 and 101 disk read and write, ...) are
// their own status; a higher code gives the status of its kind.
inline constexpr int kStatusDisk = 116;        // 150-162, 227, 1004, 1012: device, disk space
inline constexpr int kStatusTable = 117;       // 210, 211, 213, 266, 1300: not a readable table
inline constexpr int kStatusIndex = 118;       // 221-223: index file or tag
inline constexpr int kStatusMemo = 119;        // 229, 1003-1019: memo file
inline constexpr int kStatusSharing = 120;     // 214, 225, 1200-1299: locks, exclusive use, semaphores
inline constexpr int kStatusExpression = 121;  // 300-399: key or filter expression
inline constexpr int kStatusOtherEngine = 125; // any other engine code
int ExitStatusFor(uint16_t code);

// Resets the whole error state (tests).
void ResetErrorState();

// Turns reporting off for a scope and restores the previous setting.
class QuietErrors {
 public:
  QuietErrors() : prev_(SetReportErrors(false)) {}
  ~QuietErrors() { SetReportErrors(prev_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  bool prev_;
};

}  // namespace mw::dbf
