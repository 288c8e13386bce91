// The doctor's lock test: every kind of lock the program takes, held by one
// process and tried by another, on a scratch file in the data directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "dbf/error.h"
#include "dbf/lock.h"
#include "doctor.h"
#include "index/semaphore.h"
#include "platform/env.h"

namespace mw::tool::doctor {
namespace {

using platform::Access;
using platform::Disposition;
using platform::Share;

// name is used only in messages; offset and length are the byte range handed to LockRange and
// UnlockRange.
struct LockKind {
  const char* name;
  uint64_t offset;
  uint64_t length;
};

// A record lock is placed after the table's header; these stand for a
// table of one ten-character field (header 32 + 32 + 1, record 1 + 10).
constexpr uint64_t kSampleHeaderLength = 65;
constexpr uint64_t kSampleRecordLength = 11;

// The ranges do not overlap, so that one refused lock says nothing about
// another.  The share byte is tried through an exclusive open.
constexpr LockKind kLockKinds[] = {
    {"record", dbf::kLockBase + kSampleHeaderLength, kSampleRecordLength},
    {"append", dbf::kAppendLockOffset, 1},
    {"memo", dbf::kMemoLockOffset, 1},
    {"semaphore region", index::kSemaphoreRegionOffset, index::kSemaphoreRegionLength},
    {"semaphore login byte", dbf::kLockBase, 1},
};

// How long the first process waits for each line from the holder, in milliseconds (20 seconds per
// line).
constexpr int kHolderTimeoutMs = 20000;

// Gives the code together with dbf::Describe's text; the code is cast to 16 bits for that call.
std::string CodeText(int code) {
  return "code " + std::to_string(code) + ", " + dbf::Describe(static_cast<uint16_t>(code));
}

// {"a"} gives "a", {"a", "b", "c"} gives "a, b and c", and an empty list gives "".
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// A plain file, not a link (lstat: a link is not followed).
bool IsPlainFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opened read-write, denying nobody, and never created, so a second opener is not refused and only
// byte-range locks can conflict.
int OpenShared(const std::string& path, std::unique_ptr<platform::File>* f) {
  return platform::CurrentEnv()->OpenFile(path, Access::kReadWrite, Share::kDenyNone, Disposition::kOpenExisting, f);
}

// Takes every kind; the names of those that failed, with their codes.
std::vector<std::string> TakeAll(platform::File& f) {
  // Every kind is tried even after one fails, so the list names all that failed.
  std::vector<std::string> failed;
  for (const LockKind& k : kLockKinds) {
    const int rc = f.LockRange(k.offset, k.length);
    if (rc != 0) failed.push_back(std::string(k.name) + " (" + CodeText(rc) + ")");
  }
  return failed;
}

void ReleaseAll(platform::File& f) {
  // Unlocks every kind, including kinds that were never taken; the results are ignored.
  for (const LockKind& k : kLockKinds) f.UnlockRange(k.offset, k.length);
}

// Tries every lock on a file another process holds them on; where: who
// holds them, for the messages.
void ProbeFile(const std::string& path, const std::string& where, Report* report) {
  std::vector<std::string> refused, granted, failed;
  std::unique_ptr<platform::File> f;
  // A sharing violation means the holder's open is seen. Success means exclusive opens do not
  // conflict, and the share byte is counted as granted.
  int rc = platform::CurrentEnv()->OpenFile(path, Access::kReadWrite, Share::kExclusive, Disposition::kOpenExisting,
                                            &f);
  if (rc == platform::kSharingViolation) {
    refused.push_back("share byte");
  } else if (rc == 0) {
    granted.push_back("share byte");
  } else {
    failed.push_back("share byte (" + CodeText(rc) + ")");
  }
  // The exclusive handle is closed first, so it blocks nothing during the shared open and the
  // range tests.
  f.reset();
  rc = OpenShared(path, &f);
  if (rc != 0) {
    report->Add(Severity::kError, "locks: " + path + " cannot be opened shared (" + CodeText(rc) + ")");
    return;
  }
  // Each granted lock is released at once so it cannot affect the next kind. Only kLockViolation
  // counts as refused; any other code counts as failed.
  for (const LockKind& k : kLockKinds) {
    rc = f->LockRange(k.offset, k.length);
    if (rc == platform::kLockViolation) {
      refused.push_back(k.name);
    } else if (rc == 0) {
      granted.push_back(k.name);
      f->UnlockRange(k.offset, k.length);
    } else {
      failed.push_back(std::string(k.name) + " (" + CodeText(rc) + ")");
    }
  }
  // A single granted lock is enough for this error. Errors for granted and failed locks can both
  // appear; the ok line appears only when every lock was refused.
  if (!granted.empty()) {
    report->Add(Severity::kError,
                "locks: the " + Joined(granted) + " lock" + (granted.size() > 1 ? "s" : "") + " held by " + where +
                    " were granted here as well: locks do not conflict, so two workstations can write over each "
                    "other (likely a mount without byte-range locks: SMB mounted with nobrl, NFS with nolock or "
                    "local_lock)");
  }
  if (!failed.empty()) {
    report->Add(Severity::kError, "locks: cannot try the " + Joined(failed) + " lock on " + path);
  }
  if (granted.empty() && failed.empty()) {
    report->Add(Severity::kOk, "locks: the " + Joined(refused) + " locks held by " + where + " are refused here");
  }
}

// Returns the first line without its newline, or an empty string if the file cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Returns an empty string on failure. The zeroed last byte keeps a truncated name terminated.
std::string Hostname() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return "";
  return host;
}

std::string WithSlash(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

}  // namespace

void CheckLocks(const std::string& dir, Report* report) {
  // Installed before the scratch file exists, so a stop signal during the test removes it.
  InstallScratchCleanup();
  ScratchFile scratch(dir, kScratchPrefix, "marrowick-db doctor: lock test\n");
  if (scratch.error() != 0) {
    report->Add(Severity::kError, "locks: cannot create a scratch file in " + dir + " (" +
                                      CodeText(scratch.error()) + "); the program could not write there either");
    return;
  }
  {
    // Locks must be had at all before their conflicts mean anything.
    std::unique_ptr<platform::File> f;
    const int rc = OpenShared(scratch.path(), &f);
    if (rc != 0) {
      report->Add(Severity::kError, "locks: the scratch file cannot be opened (" + CodeText(rc) + ")");
      return;
    }
    // Taking and releasing the locks in one process first separates a file system with no
    // byte-range locks from one whose locks do not conflict.
    const std::vector<std::string> failed = TakeAll(*f);
    ReleaseAll(*f);
    if (!failed.empty()) {
      report->Add(Severity::kError, "locks: this file system refuses byte-range locks: " + Joined(failed));
      return;
    }
  }
  // The holder is this tool run again in --lock-holder mode. It prints "failed ..." lines and then
  // "ready".
  Child holder({"doctor", "--lock-holder", scratch.path()});
  std::string line;
  bool ready = false;
  std::vector<std::string> failed;
  // Stops at "ready", at end of output, or after 20 seconds without a line. A child that never
  // started produces no lines.
  while (holder.started() && !ready && holder.ReadLine(&line, kHolderTimeoutMs)) {
    if (line == "ready") {
      ready = true;
    } else if (line.rfind("failed ", 0) == 0) {
      failed.push_back(line.substr(7));
    }
  }
  // Without "ready", or with any failure, the test ends here; the destructors of holder and
  // scratch then finish the child and remove the file.
  if (!ready || !failed.empty()) {
    report->Add(Severity::kError, "locks: a second process could not hold the locks" +
                                      (failed.empty() ? std::string() : ": " + Joined(failed)));
    return;
  }
  // The probe has to run while the holder still holds the locks, which is before Finish closes its
  // input.
  ProbeFile(scratch.path(), "a second process on this workstation", report);
  // Closing the holder's input ends its wait, so it returns and its file is closed.
  holder.Finish();
  scratch.Remove();
  report->Add(Severity::kNote, "locks: between workstations, run `marrowick-db doctor --hold " + dir +
                                   "` on one and `marrowick-db doctor --probe " + dir + "` on another");
}

int RunLockHolder(const std::string& path) {
  std::unique_ptr<platform::File> f;
  // A link or any non-regular file gets kAccessDenied without being opened.
  int rc = IsPlainFile(path) ? OpenShared(path, &f) : platform::kAccessDenied;
  if (rc != 0) {
    // "ready" is printed even after a failure, so the parent stops waiting at once; the "failed"
    // line tells it why.
    std::printf("failed open (%s)\nready\n", CodeText(rc).c_str());
    return 1;
  }
  // Kinds that fail are reported, but the holder keeps holding the rest.
  for (const std::string& failed : TakeAll(*f)) std::printf("failed %s\n", failed.c_str());
  std::printf("ready\n");
  // The flush makes these lines reach the parent through the pipe before this process blocks on
  // its input.
  std::fflush(stdout);
  // Holds until the first process closes our input.
  char c;
  // Reads and discards input until end of input or an error other than EINTR; f is closed on
  // return, which releases the locks.
  while (::read(0, &c, 1) > 0 || errno == EINTR) {
  }
  return 0;
}

int HoldLocks(const std::string& dir) {
  InstallScratchCleanup();
  const std::string host = Hostname();
  // This first line is what ProbeHeldLocks shows, after "held by ", as the holder.
  ScratchFile scratch(dir, kHoldPrefix,
                      "held by marrowick-db doctor --hold on " + host + ", process " + std::to_string(::getpid()) + "\n");
  if (scratch.error() != 0) {
    std::fprintf(stderr, "marrowick-db: cannot create a scratch file in %s (%s)\n", dir.c_str(),
                 CodeText(scratch.error()).c_str());
    return 1;
  }
  std::unique_ptr<platform::File> f;
  const int rc = OpenShared(scratch.path(), &f);
  if (rc != 0) {
    std::fprintf(stderr, "marrowick-db: cannot open %s (%s)\n", scratch.path().c_str(), CodeText(rc).c_str());
    return 1;
  }
  const std::vector<std::string> failed = TakeAll(*f);
  // Unlike the lock holder, --hold stops with status 1 if any kind fails; the scratch destructor
  // removes the file.
  if (!failed.empty()) {
    std::fprintf(stderr, "marrowick-db: cannot take the %s lock on %s\n", Joined(failed).c_str(),
                 scratch.path().c_str());
    return 1;
  }
  std::printf("holding the locks on %s\n", scratch.path().c_str());
  std::printf("now run `marrowick-db doctor --probe %s` on another workstation; press Enter here when it is done\n",
              dir.c_str());
  std::fflush(stdout);
  char c;
  // Enter ends the wait, and so do end of input and read errors; a read cut short by EINTR is
  // retried.
  for (;;) {
    const ssize_t n = ::read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
  }
  // The file is closed before it is removed, so the locks are released first.
  f.reset();
  scratch.Remove();
  std::printf("released; %s removed\n", scratch.path().c_str());
  return 0;
}

void ProbeHeldLocks(const std::string& dir, Report* report) {
  // found counts only plain files with the hold prefix; links get a warning and are not counted.
  int found = 0;
  const std::string host = Hostname();
  for (const std::string& name : DirectoryNames(dir)) {
    if (!StartsWithNoCase(name, kHoldPrefix)) continue;
    const std::string path = WithSlash(dir) + name;
    if (!IsPlainFile(path)) {
      report->Add(Severity::kWarning, "locks: " + path + " is not a plain file; not opened");
      continue;
    }
    ++found;
    std::string who = FirstLine(path);
    if (who.rfind("held by ", 0) == 0) who.erase(0, 8);
    // Falls back to the file name when the first line is empty or holds only "held by ".
    if (who.empty()) who = name;
    ProbeFile(path, who, report);
    // Scratch names start with the prefix, the host name and "-", so a file made by --hold on this
    // host is recognised by its name. The probe still runs, and the note is added after its
    // findings.
    if (!host.empty() && StartsWithNoCase(name, std::string(kHoldPrefix) + host + "-")) {
      report->Add(Severity::kNote, "locks: " + name + " is held on this workstation; probe from another one");
    }
  }
  if (found == 0) {
    // Without any holder's file there is nothing to probe, and that is an error.
    report->Add(Severity::kError, "locks: no `marrowick-db doctor --hold " + dir + "` holds locks in " + dir +
                                      "; start one on another workstation first");
  }
}

}  // namespace mw::tool::doctor
