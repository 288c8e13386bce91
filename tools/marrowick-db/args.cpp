#include "args.h"

#include <charconv>

#include "platform/trim.h"
namespace mw::tool {
namespace {

using platform::Trim;

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

int SmallNumber(const std::string& text, const std::string& what, const std::string& field) {
  int v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || v < 0 || v > 255) {
    throw ToolError("bad " + what + " \"" + text + "\" in field definition \"" + field + "\" (0-255)");
  }
  return v;
}

}  // namespace

dbf::FieldSpec ParseFieldSpec(const std::string& text) {
  std::vector<std::string> parts = SplitCommas(text);
  if (parts.size() < 3 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1) {
    throw ToolError("bad field definition \"" + text + "\": expected name,type,length,decimals");
  }
  dbf::FieldSpec field;
  field.name = parts[0];
  field.type = parts[1][0];
  field.length = SmallNumber(parts[2], "length", text);
  field.decimals = parts.size() == 4 ? SmallNumber(parts[3], "decimals", text) : 0;
  return field;
}

Assignment ParseAssignment(const std::string& text) {
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw ToolError("expected NAME=VALUE, got \"" + text + "\"");
  return {text.substr(0, eq), text.substr(eq + 1)};
}

std::vector<Assignment> ParseAssignments(const std::vector<std::string>& args, size_t first) {
  std::vector<Assignment> out;
  for (size_t i = first; i < args.size(); ++i) out.push_back(ParseAssignment(args[i]));
  return out;
}

int64_t ParseRecno(const std::string& text) {
  int64_t n = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || n < 1 ||
      n > 0xFFFFFFFFLL) {
    throw ToolError("bad record number \"" + text + "\": expected a whole number from 1");
  }
  return n;
}

std::string TableFileName(const std::string& table) {
  size_t slash = table.find_last_of('/');
  size_t dot = table.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return table;
  return table + ".dbf";
}

}  // namespace mw::tool
