// marrowick-db doctor: whether a data directory is fit for shared use.
//
// Each check reports findings, one line each with a severity; the command
// exits 0 only when no finding is a warning or an error.  Nothing here
// writes to a table, an index or a memo file: tables are verified by the
// `check` command run as a child process (read-only opens), and the lock
// test works on a scratch file of its own that is removed on every path.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mw::tool::doctor {

enum class Severity { kOk, kNote, kWarning, kError };
const char* SeverityName(Severity s);

// Findings, printed as they come so that a long check shows progress.
class Report {
 public:
  explicit Report(bool print = true) : print_(print) {}
  void Add(Severity s, const std::string& text);
  // Warnings and errors.
  int problems() const { return problems_; }
  const std::vector<std::pair<Severity, std::string>>& findings() const { return findings_; }

 private:
  bool print_;
  int problems_ = 0;
  std::vector<std::pair<Severity, std::string>> findings_;
};

// --- locks (doctor_locks.cpp) ---

// A second process of this program takes every kind of lock on a scratch
// file in dir while this one tries each and must be refused.
void CheckLocks(const std::string& dir, Report* report);
// The mount under dir: a file system mounted so that locks stay on this
// workstation is an error.
void CheckMount(const std::string& dir, Report* report);
// --hold: takes the locks on a scratch file in dir and waits for Enter (or
// the end of input, SIGINT, SIGTERM, SIGHUP); returns the exit status.
int HoldLocks(const std::string& dir);
// --probe: tries every lock on each scratch file a --hold left in dir.
void ProbeHeldLocks(const std::string& dir, Report* report);
// The hidden second process of CheckLocks.
int RunLockHolder(const std::string& path);

// The name prefixes of the doctor's own scratch files.
inline constexpr char kScratchPrefix[] = "MWDOCTOR-";
inline constexpr char kHoldPrefix[] = "MWDOCTOR-HOLD-";

// --- the directory (doctor_dir.cpp) ---

// Every table of the catalogue: present, opens, `check` finds nothing.
void CheckTables(const std::string& dir, Report* report);
// .@S@ files with registrations; the program's temporary files.
void CheckLeftovers(const std::string& dir, Report* report);
// Names that differ only in letter case.
void CheckCaseTwins(const std::string& dir, Report* report);
// Group-writable files in a group-shared directory; room for a reindex.
void CheckPermissions(const std::string& dir, Report* report);
void CheckFreeSpace(const std::string& dir, Report* report);

// --- helpers (doctor_proc.cpp) ---

// The directory's entries (names only, "." and ".." left out).
std::vector<std::string> DirectoryNames(const std::string& dir);
bool StartsWithNoCase(const std::string& name, const std::string& prefix);
bool EndsWithNoCase(const std::string& name, const std::string& suffix);
// This program's executable, for the child processes.
std::string ToolExecutable();

// Runs the tool with args to completion; its standard output and error
// together in *output.  Returns the exit status (128 + signal when killed).
int RunToolCapture(const std::vector<std::string>& args, std::string* output);

// A child process of the tool with a pipe to its standard input and one
// from its standard output.  Ending this object closes its input and waits
// for it.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // One line of its output (without the newline); false at its end or
  // after timeout_ms.
  bool ReadLine(std::string* line, int timeout_ms);
  // Closes its input and waits; returns its exit status.
  int Finish();

 private:
  int pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
};

// A scratch file created exclusively in dir without following a link; it
// is removed when this object ends and, should the process be stopped by
// SIGINT, SIGTERM or SIGHUP first, by the signal handler.
class ScratchFile {
 public:
  ScratchFile(const std::string& dir, const std::string& prefix, const std::string& contents);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  // 0 or the operating-system code of the failed creation.
  int error() const { return error_; }
  const std::string& path() const { return path_; }
  // Removes it now (idempotent).
  void Remove();

 private:
  std::string path_;
  int error_ = 0;
  bool present_ = false;
};

// Installs the handler that removes the scratch file on SIGINT, SIGTERM and
// SIGHUP before the signal ends the process as it would have.
void InstallScratchCleanup();

}  // namespace mw::tool::doctor
