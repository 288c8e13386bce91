// DbfFields lines: "name, type, length, decimals", corrected as the table
// engine would need them.
#include <cstdio>
#include <string>

#include "dataset/tzdbf.h"
#include "platform/trim.h"

namespace mw::dataset {
namespace {

using platform::Trim;

// A number in which blanks, '$' and thousands separators are ignored.
int Number(const std::string& s) {
  long v = 0;
  bool neg = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (v > 100000) v = 100000;
    } else if (c == '-') {
      neg = true;
    }
  }
  return static_cast<int>(neg ? -v : v);
}

}  // namespace

bool ParseDbfFieldLine(const std::string& dataset_name, const std::string& line, FieldLine* out, bool* skip,
                       std::string* message) {
  *skip = false;
  message->clear();
  std::string items[4];
  int commas = 0;
  for (char c : line) {
    if (c == ',') {
      if (++commas > 3) return false;
    } else {
      items[commas] += c;
    }
  }
  if (commas != 3) return false;
  std::string name = Trim(items[0]).substr(0, 10);
  std::string type_text = Trim(items[1]);
  char type = type_text.empty() ? ' ' : type_text[0];
  if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
  if (type == 'X') {
    *skip = true;
    return true;
  }
  const int given_len = Number(items[2]);
  const int given_dec = Number(items[3]);
  char t = type;
  int len = given_len, dec = given_dec;
  if (t == 'B' || t == 'G' || t == 'P') t = 'M';
  if (std::string("CDFLMN").find(t) == std::string::npos || t == ' ') t = 'C';
  if (t == 'N') {
    if (len > 20) len = 20;
    if (dec > 18) dec = 18;
    if (len - dec < 2) dec = len - 2 < 0 ? 0 : len - 2;
  }
  if (t == 'C' && len == 255) {
    len = 254;
    dec = 0;
  }
  if (t != type || len != given_len || dec != given_dec) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "Invalid field definition for %s: %s,%s,%d,%d. Will use corrected definition: %s,%c,%d,%d",
                  dataset_name.c_str(), name.c_str(), std::string(1, type).c_str(), given_len, given_dec,
                  name.c_str(), t, len, dec);
    *message = buf;
  }
  *out = FieldLine{name, t, len, dec};
  return true;
}

}  // namespace mw::dataset
