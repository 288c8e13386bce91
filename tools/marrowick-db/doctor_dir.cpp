// The doctor's checks of the data directory's files: the catalogue's
// tables, leftovers, case twins, permissions, free space and the mount.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "doctor.h"
#include "index/semaphore.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "model/catalogue.h"

namespace mw::tool::doctor {
namespace {

using platform::Access;

// Declared here so that CheckLeftovers, which is outside the unnamed namespace, can call it before
// its definition further down.
void CheckLeftoverFiles(const std::string& dir, Report* report);
using platform::Disposition;
using platform::Share;

// Appends a slash unless the path is empty or already ends with one, so "data" becomes "data/" and
// "" stays "".
std::string WithSlash(const std::string& dir) { return dir.empty() || dir.back() == '/' ? dir : dir + "/"; }

// Strips only trailing newlines, carriage returns and spaces; leading whitespace and tabs stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Each line is trimmed, and lines that are empty after trimming are dropped, so the last element
// is the last line that holds text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!Trimmed(line).empty()) lines.push_back(Trimmed(line));
  }
  return lines;
}

// Uses lstat, so a symbolic link is reported as a link and not as its target.
bool LStat(const std::string& path, struct stat* st) { return ::lstat(path.c_str(), st) == 0; }

// Whether any process (here, or elsewhere where locks reach the server)
// has the file open: an exclusive open is refused.  Opens nothing through
// a link.
bool OpenElsewhere(const std::string& path) {
  struct stat st;
  if (!LStat(path, &st) || !S_ISREG(st.st_mode)) return false;
  std::unique_ptr<platform::File> f;
  // Only a sharing violation counts as open elsewhere; success or any other code gives false. A
  // file opened here is closed when f goes out of scope.
  return platform::CurrentEnv()->OpenFile(path, Access::kReadOnly, Share::kExclusive, Disposition::kOpenExisting,
                                          &f) == platform::kSharingViolation;
}

// The catalogue's table files, each once (the screens and printing spell
// some names differently).
std::vector<std::string> CatalogueFiles() {
  std::vector<std::string> files;
  std::set<std::string> seen;
  for (const model::TableDef& def : model::Catalogue()) {
    // Names are compared after AnsiUpper, so "Cust.dbf" and "CUST.DBF" count once, and the first
    // spelling in catalogue order is kept.
    if (seen.insert(platform::AnsiUpper(def.file)).second) files.push_back(def.file);
  }
  return files;
}

// Cuts at the last dot: "ORDERS.MDX" gives "ORDERS", "a.b.mdx" gives "a.b", and a name without a
// dot comes back whole.
std::string Stem(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Gives zero for a missing path, a link or anything but a regular file, so such a file adds
// nothing to the space estimate.
uint64_t FileSize(const std::string& path) {
  struct stat st;
  return LStat(path, &st) && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

// Binary megabytes with one decimal: 1572864 bytes gives "1.5 MB".
std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

void CheckTables(const std::string& dir, Report* report) {
  platform::Env* env = platform::CurrentEnv();
  for (const std::string& file : CatalogueFiles()) {
    const std::string path = env->ResolvePath(WithSlash(dir) + file);
    // The resolved spelling is the one shown. If the path has no slash, npos + 1 wraps to 0 and
    // the whole path is shown.
    const std::string shown = path.substr(path.find_last_of('/') + 1);
    struct stat st;
    if (!LStat(path, &st)) {
      report->Add(Severity::kWarning, "table " + file + ": missing (the program creates it empty when it is used)");
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      report->Add(Severity::kError, "table " + shown + ": not a plain file (a link or a directory)");
      continue;
    }
    // The same verification as `check`, in a process of its own so that
    // a table the engine cannot open ends only that process.
    std::string output;
    // Status 0 means sound, and 1 means faults were found with a summary as the last line. Any
    // other status means the check could not run: 127 when the pipe, fork or exec fails, or 128
    // plus the signal number when the process was killed.
    const int status = RunToolCapture({"check", path}, &output);
    std::vector<std::string> lines = Lines(output);
    if (status == 0) {
      // The last nonblank line serves as the summary, or "sound" when nothing was printed.
      std::string summary = lines.empty() ? "sound" : lines.back();
      report->Add(Severity::kOk, "table " + shown + ": " + summary);
    } else if (status == 1 && !lines.empty()) {
      const std::string summary = lines.back();
      lines.pop_back();
      for (const std::string& fault : lines) report->Add(Severity::kError, "table " + shown + ": " + fault);
      report->Add(Severity::kError, "table " + shown + ": " + summary + "; see `marrowick-db check` and `reindex`");
    } else {
      // Covers other statuses, and status 1 with no output. All lines are joined with spaces into
      // one error; with no output, the exit status itself is shown.
      std::string text = lines.empty() ? "exit status " + std::to_string(status) : lines.front();
      for (size_t i = 1; i < lines.size(); ++i) text += " " + lines[i];
      report->Add(Severity::kError, "table " + shown + ": does not open: " + text);
    }
  }
}

void CheckLeftovers(const std::string& dir, Report* report) {
  // The count is taken before the scan, so the ok line is added only when the scan added nothing
  // of any severity, notes included.
  const size_t before = report->findings().size();
  CheckLeftoverFiles(dir, report);
  if (report->findings().size() == before) report->Add(Severity::kOk, "leftovers: no semaphore or temporary files");
}

namespace {

void CheckLeftoverFiles(const std::string& dir, Report* report) {
  platform::Env* env = platform::CurrentEnv();
  std::vector<std::string> names = DirectoryNames(dir);
  // Sorted so that findings come in name order, whatever order the directory listing gives.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = WithSlash(dir) + name;
    struct stat st;
    // A name that vanished between the listing and the lstat is skipped.
    if (!LStat(path, &st)) continue;
    if (EndsWithNoCase(name, ".@S@")) {
      if (!S_ISREG(st.st_mode)) {
        report->Add(Severity::kError, "leftover " + name + ": not a plain file; the program refuses it");
        continue;
      }
      index::SemaphoreRecord r;
      // A file that ReadSemaphoreFile rejects becomes a warning that quotes its size against the 4
      // bytes expected.
      if (!index::ReadSemaphoreFile(path, &r)) {
        report->Add(Severity::kWarning, "leftover " + name + ": cannot be read (" + std::to_string(st.st_size) +
                                            " bytes; it should hold 4)");
        continue;
      }
      if (r.users == 0 && r.readers == 0) {
        report->Add(Severity::kNote, "leftover " + name + ": no registrations");
        continue;
      }
      const std::string who = std::to_string(r.users) + " login" + (r.users == 1 ? "" : "s") + " and " +
                              std::to_string(r.readers) + " read" + (r.readers == 1 ? "" : "s") +
                              " in progress registered (change counter " + std::to_string(r.counter) + ")";
      // The table is taken to be the semaphore file's stem with ".dbf", resolved the same way as
      // in CheckTables.
      const std::string table = env->ResolvePath(WithSlash(dir) + Stem(name) + ".dbf");
      // If the table is open, the counts may be live, so this is only a note. Otherwise registered
      // reads are an error, and logins alone are a warning.
      if (OpenElsewhere(table)) {
        report->Add(Severity::kNote, "semaphore " + name + ": " + who + "; the table is open, in use");
      } else if (r.readers > 0) {
        report->Add(Severity::kError, "leftover " + name + ": " + who +
                                          ", but nobody has the table open: every store waits 100 seconds and "
                                          "fails; with everybody out of the program, delete it");
      } else {
        report->Add(Severity::kWarning, "leftover " + name + ": " + who +
                                            ", but nobody has the table open (a workstation stopped while using it)");
      }
      continue;
    }
    // Only names with the scratch prefix or with "TZP" are treated as temporaries; every other
    // name is ignored. The value of ours only chooses the wording.
    const bool ours = StartsWithNoCase(name, kScratchPrefix);
    if (!ours && !StartsWithNoCase(name, "TZP")) continue;
    if (S_ISDIR(st.st_mode)) {
      // A print's private directory: whether it is in use cannot be seen.
      report->Add(Severity::kWarning, "leftover " + name +
                                          "/: a temporary directory of the program; delete it when nobody prints");
    } else if (OpenElsewhere(path)) {
      report->Add(Severity::kNote, "temporary " + name + ": in use by a running program");
    } else {
      report->Add(Severity::kWarning, "leftover " + name + ": a temporary " +
                                          (ours ? "file of marrowick-db doctor" : "file of the program") +
                                          " nobody uses; it may be deleted");
    }
  }
}

}  // namespace

// Groups every directory entry, of any type, by its AnsiUpper form; each group of two or more
// names gives one error.
void CheckCaseTwins(const std::string& dir, Report* report) {
  bool twins = false;
  std::map<std::string, std::vector<std::string>> by_upper;
  for (const std::string& name : DirectoryNames(dir)) by_upper[platform::AnsiUpper(name)].push_back(name);
  for (auto& [upper, names] : by_upper) {
    if (names.size() < 2) continue;
    twins = true;
    std::sort(names.begin(), names.end());
    std::string list;
    // Separators are ", " and then " and " before the last name: a, b, c gives "a, b and c".
    for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    report->Add(Severity::kError, "names: " + list +
                                      " differ only in letter case; the program treats them as one file and "
                                      "reaches only one of them");
  }
  if (!twins) report->Add(Severity::kOk, "names: no two differ only in letter case");
}

void CheckPermissions(const std::string& dir, Report* report) {
  struct stat d;
  // stat follows a link, so a directory reached through a link passes this test.
  if (::stat(dir.c_str(), &d) != 0 || !S_ISDIR(d.st_mode)) {
    report->Add(Severity::kError, "permissions: " + dir + " is not a directory");
    return;
  }
  // If the directory has no group write bit, no file is checked and the result is ok.
  if ((d.st_mode & S_IWGRP) == 0) {
    report->Add(Severity::kOk, "permissions: the directory is not shared through its group; files not checked");
    return;
  }
  int shown = 0, more = 0;
  for (const std::string& name : DirectoryNames(dir)) {
    struct stat st;
    if (!LStat(WithSlash(dir) + name, &st) || !S_ISREG(st.st_mode)) continue;
    std::string why;
    // A file in another group is reported for that reason alone, even if it is group-writable.
    if (st.st_gid != d.st_gid) {
      why = "belongs to another group than the directory";
    } else if ((st.st_mode & S_IWGRP) == 0) {
      why = "is not writable by the directory's group";
    }
    if (why.empty()) continue;
    // The first 20 files are reported one by one; from the 21st on, only the count goes up. For
    // example, 25 such files give 20 lines plus "5 more such files".
    if (++shown > 20) {
      ++more;
      continue;
    }
    report->Add(Severity::kWarning, "permissions: " + name + " " + why + "; other users cannot store changes in it");
  }
  if (more > 0) report->Add(Severity::kWarning, "permissions: " + std::to_string(more) + " more such files");
  // shown keeps counting past 20, so the ok line appears only when no file was reported.
  if (shown == 0) report->Add(Severity::kOk, "permissions: every file is writable by the directory's group");
}

void CheckFreeSpace(const std::string& dir, Report* report) {
  // A reindex writes the table's index anew and sorts its keys in
  // temporary files: room for the largest index and its table is enough.
  std::string largest;
  // needed becomes the largest sum of an .mdx file and its .dbf file. Without any .mdx file,
  // largest stays empty and needed stays 0, so any free space that can be read passes.
  uint64_t needed = 0;
  for (const std::string& name : DirectoryNames(dir)) {
    if (!EndsWithNoCase(name, ".mdx")) continue;
    const std::string mdx = WithSlash(dir) + name;
    const uint64_t n = FileSize(mdx) + FileSize(platform::CurrentEnv()->ResolvePath(WithSlash(dir) + Stem(name) +
                                                                                      ".dbf"));
    // The test is strictly greater, so on a tie the first name in listing order is kept.
    if (n > needed) {
      needed = n;
      largest = Stem(name);
    }
  }
  uint64_t free_bytes = 0;
  // A nonzero code is reported as a warning and the comparison is skipped.
  const int rc = platform::CurrentEnv()->FreeDiskSpace(WithSlash(dir), &free_bytes);
  if (rc != 0) {
    report->Add(Severity::kWarning, "space: the free space cannot be read (code " + std::to_string(rc) + ")");
    return;
  }
  if (free_bytes < needed) {
    report->Add(Severity::kError, "space: " + Megabytes(free_bytes) + " free, a reindex of " + largest + " needs " +
                                      Megabytes(needed));
  } else {
    report->Add(Severity::kOk, "space: " + Megabytes(free_bytes) + " free" +
                                   (largest.empty() ? "" : ", a reindex of " + largest + " needs " + Megabytes(needed)));
  }
}

namespace {

// "\040" and the like in /proc/self/mountinfo.
std::string Unescape(const std::string& s) {
  // A backslash followed by a digit takes the next three characters as an octal number, so "\040"
  // becomes a space.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Matches whole comma-separated items only: "nolock" matches in "rw,nolock" but not as "nolockd",
// and "local_lock=all" must match with its value.
bool HasOption(const std::string& options, const std::string& option) {
  std::istringstream in(options);
  std::string o;
  while (std::getline(in, o, ',')) {
    if (o == option) return true;
  }
  return false;
}

}  // namespace

void CheckMount(const std::string& dir, Report* report) {
  char real[PATH_MAX + 1];
  // A path that cannot be resolved adds no finding.
  if (::realpath(dir.c_str(), real) == nullptr) return;
  // The trailing slash makes mount point "/data" match "/data/x/" but not "/database/".
  const std::string target = std::string(real) + "/";
  std::ifstream in("/proc/self/mountinfo");
  std::string line, point, type, options;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, devno, root, mnt, mnt_opts, f;
    // The fields are id, parent, device, root, mount point and mount options, then optional fields
    // up to "-", then file-system type, source and superblock options.
    fields >> id >> parent >> devno >> root >> mnt >> mnt_opts;
    while (fields >> f && f != "-") {
    }
    std::string fstype, source, super_opts;
    fields >> fstype >> source >> super_opts;
    mnt = Unescape(mnt);
    const std::string prefix = mnt == "/" ? "/" : mnt + "/";
    // The longest matching mount point wins. Because the test is >=, a later line for the same
    // point replaces an earlier one.
    if (target.rfind(prefix, 0) == 0 && mnt.size() >= point.size()) {
      point = mnt;
      type = fstype;
      // Mount and superblock options are joined so that HasOption looks at both.
      options = mnt_opts + "," + super_opts;
    }
  }
  // If no mount matched, or mountinfo could not be read, nothing is added.
  if (type.empty()) return;
  const bool smb = type == "cifs" || type == "smb3";
  const bool nfs = type.rfind("nfs", 0) == 0;
  // The first case that matches decides. SMB with nobrl, or NFS with local locking, is an error;
  // other SMB or NFS mounts get a note; other file-system types add nothing.
  if (smb && HasOption(options, "nobrl")) {
    report->Add(Severity::kError, "mount: " + point + " is an SMB share mounted with nobrl: locks stay on this "
                                  "workstation and two workstations can write over each other; mount it without nobrl");
  } else if (nfs && (HasOption(options, "nolock") || HasOption(options, "local_lock=all") ||
                     HasOption(options, "local_lock=posix"))) {
    report->Add(Severity::kError, "mount: " + point + " is an NFS share mounted with local locks (nolock or "
                                  "local_lock): locks stay on this workstation; mount it with the lock service");
  } else if (smb || nfs) {
    report->Add(Severity::kNote, "mount: " + point + " is a " + type + " share; locks reach the server unless "
                                 "the server ignores them (prove it with --hold and --probe)");
  }
}

}  // namespace mw::tool::doctor
