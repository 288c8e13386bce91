#include "crash/crash_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/temp_dir.h"

namespace mw::testing {

std::string BinPath(const std::string& program) {
  const char* dir = std::getenv("MW_BIN_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + program;
}

Child::Child(const std::vector<std::string>& argv, const std::string& out_path, const std::string& err_path,
             const std::string& tmp_dir) {
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& s : copy) args.push_back(s.data());
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!tmp_dir.empty()) ::setenv("TMPDIR", tmp_dir.c_str(), 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

Child::~Child() {
  if (pid_ > 0) {
    Kill();
    Wait();
  }
}

void Child::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int Child::Wait() {
  if (pid_ <= 0) return status_;
  int ws = 0;
  while (::waitpid(pid_, &ws, 0) < 0) {
    if (errno != EINTR) return status_;
  }
  pid_ = -1;
  status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return status_;
}

bool Child::Running() {
  if (pid_ <= 0) return false;
  int ws = 0;
  const pid_t done = ::waitpid(pid_, &ws, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR)) return true;
  pid_ = -1;
  status_ = done < 0 ? -1 : WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return false;
}

TableShape ReadShape(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  TableShape s;
  if (bytes.size() < 32) return s;
  auto u8 = [&bytes](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  s.header_count = u8(4) | (u8(5) << 8) | (u8(6) << 16) | (u8(7) << 24);
  const uint32_t header_length = u8(8) | (u8(9) << 8);
  const uint32_t record_length = u8(10) | (u8(11) << 8);
  if (record_length == 0 || bytes.size() < header_length) return s;
  const uint64_t body = bytes.size() - header_length;
  s.whole_records = static_cast<uint32_t>(body / record_length);
  s.rest = body % record_length;
  s.last_byte = u8(bytes.size() - 1);
  return s;
}

std::map<std::string, std::string> ParseJsonLine(const std::string& line) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  auto skip = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '{' || line[i] == '}' || line[i] == ':')) ++i;
  };
  auto text = [&] {
    std::string s;
    ++i;  // opening quote
    while (i < line.size() && line[i] != '"') {
      char c = line[i++];
      if (c == '\\' && i < line.size()) {
        const char e = line[i++];
        if (e == 'n') c = '\n';
        else if (e == 'r') c = '\r';
        else if (e == 't') c = '\t';
        else if (e == 'u') {
          c = static_cast<char>(std::strtol(line.substr(i, 4).c_str(), nullptr, 16));
          i += 4;
        } else {
          c = e;
        }
      }
      s += c;
    }
    ++i;  // closing quote
    return s;
  };
  for (skip(); i < line.size() && line[i] == '"'; skip()) {
    const std::string key = text();
    skip();
    if (i < line.size() && line[i] == '"') {
      out[key] = text();
    } else {
      const size_t end = line.find_first_of(",}", i);
      out[key] = line.substr(i, end - i);
      i = end;
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace mw::testing
