// Helpers of the crash tests: child processes that can be killed, the
// table file's own numbers read from its bytes, and the tool's JSON lines.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mw::testing {

std::string BinPath(const std::string& program);

// A program started with its standard output and error in files; with
// tmp_dir, its temporary files go there (a killed program leaves them).
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& out_path, const std::string& err_path,
        const std::string& tmp_dir = "");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  void Kill();
  // Exit status; 128 + signal when killed.
  int Wait();
  // Whether it is still running (an ended one is waited for, not left behind).
  bool Running();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// What the table file's bytes say about its records.
struct TableShape {
  uint32_t header_count = 0;   // the count in the header
  uint32_t whole_records = 0;  // (size - header length) / record length
  uint64_t rest = 0;           // bytes after the last whole record
  int last_byte = -1;          // the file's last byte
};
TableShape ReadShape(const std::string& path);

// One object of `dump --json` as field name -> text (numbers as written).
std::map<std::string, std::string> ParseJsonLine(const std::string& line);
std::vector<std::string> Lines(const std::string& text);

}  // namespace mw::testing
