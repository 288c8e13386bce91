#include "csv.h"

#include "args.h"

namespace mw::tool {
namespace {

class CsvReader {
 public:
  CsvReader(std::string_view text, const std::string& source) : text_(text), source_(source) {}

  std::vector<CsvRow> Rows() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    std::vector<CsvRow> rows;
    while (at_ < text_.size()) rows.push_back(Row());
    return rows;
  }

 private:
  bool AtLineEnd() const {
    return text_[at_] == '\n' || (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n');
  }
  void SkipLineEnd() {
    at_ += text_[at_] == '\r' ? 2 : 1;
    ++line_;
  }

  CsvRow Row() {
    CsvRow row;
    row.line = line_;
    for (;;) {
      row.cells.push_back(Cell());
      if (at_ >= text_.size()) return row;
      if (text_[at_] == ',') {
        ++at_;
        continue;
      }
      SkipLineEnd();
      return row;
    }
  }

  // One cell; stops before the comma or line end that follows it.
  std::string Cell() {
    if (at_ < text_.size() && text_[at_] == '"') return QuotedCell();
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && !AtLineEnd()) {
      if (text_[at_] == '"') Fail(line_, "a double quote inside a value that does not begin with one");
      ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::string QuotedCell() {
    const size_t opened = line_;
    std::string cell;
    ++at_;
    for (;;) {
      if (at_ >= text_.size()) Fail(opened, "a quoted value is not closed");
      char c = text_[at_++];
      if (c == '\n') ++line_;
      if (c != '"') {
        cell += c;
      } else if (at_ < text_.size() && text_[at_] == '"') {
        cell += '"';
        ++at_;
      } else {
        break;
      }
    }
    if (at_ < text_.size() && text_[at_] != ',' && !AtLineEnd()) {
      Fail(line_, "text after the closing quote of a value");
    }
    return cell;
  }

  [[noreturn]] void Fail(size_t line, const std::string& what) const {
    throw ToolError(source_ + ": line " + std::to_string(line) + ": " + what);
  }

  std::string_view text_;
  const std::string& source_;
  size_t at_ = 0;
  size_t line_ = 1;
};

}  // namespace

std::vector<CsvRow> ParseCsv(std::string_view text, const std::string& source) {
  return CsvReader(text, source).Rows();
}

}  // namespace mw::tool
