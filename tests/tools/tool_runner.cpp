#include "tools/tool_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/temp_dir.h"

namespace mw::testing {

std::string ToolPath() {
  const char* dir = std::getenv("MW_BIN_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/marrowick-db";
}

RunningTool::RunningTool(const std::vector<std::string>& args, const std::string& stdin_path,
                         uint64_t file_size_limit) {
  static int serial = 0;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mwtool-" +
                     std::to_string(::getpid()) + "-" + std::to_string(serial++);
  out_path_ = base + ".out";
  err_path_ = base + ".err";
  std::vector<std::string> argv_s = {ToolPath()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open(stdin_path.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (file_size_limit > 0) {
      // A write past the limit then fails with EFBIG instead of a signal.
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

RunningTool::~RunningTool() {
  if (pid_ > 0) Wait();
}

ToolResult RunningTool::Wait() {
  ToolResult r;
  if (pid_ <= 0) return r;
  int ws = 0;
  while (::waitpid(pid_, &ws, 0) < 0) {
    if (errno != EINTR) return r;
  }
  pid_ = -1;
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  r.out = ReadBytes(out_path_);
  r.err = ReadBytes(err_path_);
  std::error_code ec;
  std::filesystem::remove(out_path_, ec);
  std::filesystem::remove(err_path_, ec);
  return r;
}

namespace {

// The system call the process is in ("running" when on a processor) and its
// state letter ('Z' once it has ended); empty when it is gone.
std::string ProcField(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::string text;
  std::getline(in, text);
  return text;
}

bool Sleeping(pid_t pid) {
  const std::string call = ProcField(pid, "syscall");
  const std::string number = call.substr(0, call.find(' '));
  if (number.empty() || number == "running") return false;
  long n = std::strtol(number.c_str(), nullptr, 10);
#ifdef SYS_nanosleep
  if (n == SYS_nanosleep) return true;
#endif
  return n == SYS_clock_nanosleep;
}

bool Ended(pid_t pid) {
  const std::string stat = ProcField(pid, "stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

}  // namespace

bool RunningTool::WaitUntilSleeping() {
  if (pid_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Sleeping(pid_)) return true;
    if (Ended(pid_)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

ToolResult RunTool(const std::vector<std::string>& args) { return RunningTool(args).Wait(); }

ToolResult RunToolWithInput(const std::vector<std::string>& args, const std::string& input) {
  TempDir dir;
  const std::string path = dir.File("stdin");
  WriteBytes(path, input);
  return RunningTool(args, path).Wait();
}

}  // namespace mw::testing
