// Runs build/bin/marrowick-db (found through MW_BIN_DIR) as a child process
// and collects its exit status and output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mw::testing {

struct ToolResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

std::string ToolPath();
// Runs the tool to completion.
ToolResult RunTool(const std::vector<std::string>& args);
// The same with input as its standard input.
ToolResult RunToolWithInput(const std::vector<std::string>& args, const std::string& input);

// Starts the tool without waiting; Wait collects it.
class RunningTool {
 public:
  // stdin_path: the file the tool reads as standard input.  file_size_limit
  // (bytes, 0: none) stands for a full disk: no file the tool writes may
  // grow beyond it, and a write that would fails.
  explicit RunningTool(const std::vector<std::string>& args, const std::string& stdin_path = "/dev/null",
                       uint64_t file_size_limit = 0);
  ~RunningTool();
  ToolResult Wait();
  // Waits until the tool sleeps, as it does only between attempts for a
  // lock that another process holds; false when it ended first or did not
  // sleep within ten seconds.  The readiness signal for tests that hold a
  // lock and then let it go: the tool has tried and is waiting.
  bool WaitUntilSleeping();

 private:
  pid_t pid_ = -1;
  std::string out_path_, err_path_;
};

}  // namespace mw::testing
