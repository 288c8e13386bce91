// The doctor's processes, scratch files and directory listing.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "doctor.h"
#include "platform/env.h"
#include "platform/oscode.h"

namespace mw::tool::doctor {
namespace {

// What the signal handler needs, in storage it may touch.
char g_scratch[PATH_MAX + 1];
// g_scratch holds the scratch path, copied while stop signals are blocked; g_scratch_set says
// whether that path is valid; g_child is the running child's pid, or 0 when there is none.
volatile sig_atomic_t g_scratch_set = 0;
volatile pid_t g_child = 0;

// Removes the scratch file and sends SIGTERM to a child, then restores the default action and
// raises the signal again, so the process ends with that same signal.
extern "C" void OnStopSignal(int sig) {
  // Only async-signal-safe calls: unlink, kill, signal, raise.
  if (g_scratch_set) ::unlink(g_scratch);
  if (g_child > 0) ::kill(g_child, SIGTERM);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Lowercase hexadecimal without leading zeros.
std::string Hex(uint64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
  return text;
}

// Returns "unknown" on failure, so scratch names always have a host part.
std::string Hostname() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return "unknown";
  return host;
}

// Runs in the forked child, with the tool's own path as argv[0] followed by args. If execv
// returns, _exit(127) ends the child without running the parent's cleanup.
void ExecTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv_s = {ToolExecutable()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

const char* SeverityName(Severity s) {
  switch (s) {
    case Severity::kOk: return "ok";
    case Severity::kNote: return "note";
    case Severity::kWarning: return "warning";
    case Severity::kError: return "error";
  }
  return "?";
}

void Report::Add(Severity s, const std::string& text) {
  // problems_ counts warnings and errors only.
  if (s == Severity::kWarning || s == Severity::kError) ++problems_;
  findings_.emplace_back(s, text);
  // Each finding is printed and flushed as soon as it is added, so progress shows during long
  // checks.
  if (print_) {
    std::printf("%-8s %s\n", SeverityName(s), text.c_str());
    std::fflush(stdout);
  }
}

// Returns an empty list when the directory cannot be opened. "." and ".." are left out, and names
// come in readdir order.
std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

bool StartsWithNoCase(const std::string& name, const std::string& prefix) {
  // Case is ignored byte by byte; a prefix longer than the name gives false.
  return name.size() >= prefix.size() && ::strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() && ::strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

std::string ToolExecutable() { return platform::CurrentEnv()->ProgramDir() + "marrowick-db"; }

// The child's stdout and stderr go into one pipe, and its stdin is /dev/null. Returns 127 when the
// pipe or the fork fails (the same value as a failed exec), the exit status otherwise, or 128 plus
// the signal number.
int RunToolCapture(const std::vector<std::string>& args, std::string* output) {
  output->clear();
  int fds[2];
  // O_CLOEXEC keeps the pipe ends out of the executed tool; dup2 clears the flag only on its
  // copies at 1 and 2.
  if (::pipe2(fds, O_CLOEXEC) != 0) return 127;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return 127;
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ExecTool(args);
  }
  ::close(fds[1]);
  // Registered so that a stop signal during the wait also ends the child.
  g_child = pid;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      output->append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);
  int ws = 0;
  while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  g_child = 0;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// If a pipe or the fork fails, pid_, in_ and out_ are left as they were; the pipe ends made so far
// are closed.
Child::Child(const std::vector<std::string>& args) {
  int to[2], from[2];
  if (::pipe2(to, O_CLOEXEC) != 0) return;
  if (::pipe2(from, O_CLOEXEC) != 0) {
    ::close(to[0]);
    ::close(to[1]);
    return;
  }
  const pid_t pid = ::fork();
  // The child reads the to pipe as stdin and writes the from pipe as stdout; stderr is inherited.
  if (pid == 0) {
    ::dup2(to[0], 0);
    ::dup2(from[1], 1);
    ExecTool(args);
  }
  ::close(to[0]);
  ::close(from[1]);
  if (pid < 0) {
    ::close(to[1]);
    ::close(from[0]);
    return;
  }
  pid_ = pid;
  g_child = pid;
  in_ = to[1];
  out_ = from[0];
}

Child::~Child() { Finish(); }

// Lines already buffered come first. Otherwise it polls for up to timeout_ms each time and returns
// false on a timeout, at end of output or on an error; a last fragment without a newline is never
// returned.
bool Child::ReadLine(std::string* line, int timeout_ms) {
  for (;;) {
    const size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      *line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return true;
    }
    if (out_ < 0) return false;
    struct pollfd p = {out_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[512];
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

// pid_ is reset below, so a second call, such as the destructor's after an explicit Finish,
// returns -1 at once. Closing in_ gives the child end of input.
int Child::Finish() {
  if (pid_ <= 0) return -1;
  ::close(in_);
  // What it still says is read, so that it never writes into a closed pipe.
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n > 0) buffered_.append(buf, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(out_);
  in_ = out_ = -1;
  int ws = 0;
  while (::waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  g_child = 0;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// Names are dir/prefix + host + "-" + pid + "-" + 64 random bits in hex + ".tmp". Up to 20 names
// are tried, with a new name only after EEXIST.
ScratchFile::ScratchFile(const std::string& dir, const std::string& prefix, const std::string& contents) {
  std::random_device rd;
  const std::string base = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + prefix + Hostname() + "-" +
                           std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string path = base + Hex((static_cast<uint64_t>(rd()) << 32) | rd()) + ".tmp";
    // A path longer than PATH_MAX stops the attempts. error_ then becomes kAccessDenied if it is
    // still 0, and the same happens after 20 collisions.
    if (path.size() > PATH_MAX) break;
    // Exclusive creation that does not follow a link: nothing someone else
    // placed under this name is opened, truncated or later deleted by us.
    // The stop signals wait until the handler knows the name.
    sigset_t stop, old;
    sigemptyset(&stop);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, sig);
    ::sigprocmask(SIG_BLOCK, &stop, &old);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int err = errno;
    if (fd >= 0) {
      std::memcpy(g_scratch, path.c_str(), path.size() + 1);
      g_scratch_set = 1;
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) {
      if (err == EEXIST) continue;
      error_ = platform::OsCodeFromErrno(err, platform::IoOp::kOpen);
      return;
    }
    path_ = path;
    present_ = true;
    // Other workstations' users must be able to open it for writing, which
    // a write lock needs; it holds no data.
    ::fchmod(fd, 0666);
    const ssize_t w = ::write(fd, contents.data(), contents.size());
    (void)w;
    ::close(fd);
    return;
  }
  if (error_ == 0) error_ = platform::kAccessDenied;
}

ScratchFile::~ScratchFile() { Remove(); }

void ScratchFile::Remove() {
  if (!present_) return;
  // The flag is cleared before the unlink, so the handler does not act on a name that is being
  // removed.
  g_scratch_set = 0;
  ::unlink(path_.c_str());
  present_ = false;
}

// Handles SIGINT, SIGTERM and SIGHUP without SA_RESTART, so an interrupted call fails with EINTR,
// which the read and wait loops retry.
void InstallScratchCleanup() {
  struct sigaction sa = {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace mw::tool::doctor
