// doctor [DIR] | doctor --hold DIR | doctor --probe DIR
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "model/datapath.h"
#include "args.h"
#include "commands.h"
#include "doctor.h"

namespace mw::tool {
namespace {

constexpr char kDoctorUsage[] = "usage: doctor [DIR] | doctor --hold DIR | doctor --probe DIR";

// Resolves the directory to check. An empty argument falls back to the stored data path. A failed
// load, or a path that is missing or not a directory (stat follows links), ends the command with a
// ToolError.
std::string DataDirectory(const std::string& given) {
  std::string dir = given;
  if (dir.empty()) {
    std::string error;
    if (!model::LoadDataPath(&dir, &error)) throw ToolError(error);
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw ToolError(dir + " is not a directory");
  return dir;
}

// Only warnings and errors are counted; ok and note findings never change the result. Returns the
// exit status: 0 when there are none, 1 otherwise. For example, 1 error and 2 warnings prints "1
// error, 2 warnings" and returns 1.
int Summary(const doctor::Report& report) {
  int errors = 0, warnings = 0;
  for (const auto& [severity, text] : report.findings()) {
    if (severity == doctor::Severity::kError) ++errors;
    if (severity == doctor::Severity::kWarning) ++warnings;
  }
  if (errors + warnings == 0) {
    std::printf("nothing wrong found\n");
    return 0;
  }
  std::printf("%d error%s, %d warning%s\n", errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
  return 1;
}

}  // namespace

int CmdDoctor(const Args& args) {
  // The hidden holder mode is checked first, and its argument is used as a file path as given,
  // without going through DataDirectory.
  if (args.size() == 2 && args[0] == "--lock-holder") return doctor::RunLockHolder(args[1]);
  if (args.size() == 2 && args[0] == "--hold") return doctor::HoldLocks(DataDirectory(args[1]));
  doctor::Report report;
  if (args.size() == 2 && args[0] == "--probe") {
    doctor::ProbeHeldLocks(DataDirectory(args[1]), &report);
    return Summary(report);
  }
  // Apart from the modes above, at most one argument is accepted, and it may not start with "--",
  // so an unknown option is rejected instead of being taken as a directory.
  if (args.size() > 1 || (args.size() == 1 && args[0].rfind("--", 0) == 0)) throw ToolError(kDoctorUsage);
  const std::string dir = DataDirectory(args.empty() ? std::string() : args[0]);
  std::printf("data directory: %s\n", dir.c_str());
  doctor::CheckMount(dir, &report);
  doctor::CheckLocks(dir, &report);
  // Before the tables: checking them registers in their semaphore files.
  doctor::CheckLeftovers(dir, &report);
  doctor::CheckCaseTwins(dir, &report);
  doctor::CheckPermissions(dir, &report);
  doctor::CheckFreeSpace(dir, &report);
  doctor::CheckTables(dir, &report);
  return Summary(report);
}

}  // namespace mw::tool
