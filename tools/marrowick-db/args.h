// Command-line pieces of marrowick-db: tool errors, field definitions,
// NAME=VALUE assignments and record numbers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbf/engine.h"

namespace mw::tool {

// A refusal of the tool itself (bad usage, bad value): the message goes to
// stderr and the process exits with status (1 unless said otherwise).
class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message, int status = 1) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

struct Assignment {
  std::string name;   // as given
  std::string value;  // UTF-8
};

// "name,type,length,decimals" (decimals may be left out).
dbf::FieldSpec ParseFieldSpec(const std::string& text);
// "NAME=VALUE"; the value may be empty or hold further '=' signs.
Assignment ParseAssignment(const std::string& text);
std::vector<Assignment> ParseAssignments(const std::vector<std::string>& args, size_t first);
// A record number: digits only, 1 or more.
int64_t ParseRecno(const std::string& text);
// The table name with ".dbf" added when it has no extension.
std::string TableFileName(const std::string& table);

}  // namespace mw::tool
