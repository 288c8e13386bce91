// The expression golden cases: every line of expr_cases.txt is one test.
//
//   RECORD | EXPRESSION | EXPECTED
//
// RECORD is a record number of EXPENSES, or "empty" to compile and evaluate
// in the work area of the empty table.  EXPECTED is the result as
// FormatExprResult prints it, or "!CODE =TEXT" (the error's message is
// exactly TEXT) or "!CODE ~TEXT" (the message contains TEXT).  \r, \n, \t
// and \\ are escapes in EXPRESSION and EXPECTED.  Directive lines:
//   @date CODE CENTURY   date code and century switch for the cases below
//   @memo SIZE           memo result size for the cases below
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "index/expr_fixture.h"

namespace mw::testing {
namespace {

struct ExprCase {
  int line = 0;
  std::string record;
  std::string expression;
  std::string expected;
  int date_code = 0;
  bool century = true;
  int memo_size = 256;
};

void PrintTo(const ExprCase& c, std::ostream* os) { *os << "line " << c.line << ": " << c.expression; }

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<ExprCase> LoadCases() {
  std::vector<ExprCase> cases;
  std::ifstream in(MW_EXPR_CASES);
  std::string text;
  ExprCase settings;
  for (int line = 1; std::getline(in, text); ++line) {
    text = TrimRight(text);
    if (text.empty() || text[0] == '#') continue;
    if (text.rfind("@date ", 0) == 0) {
      settings.date_code = std::stoi(text.substr(6));
      settings.century = text.back() == '1';
      continue;
    }
    if (text.rfind("@memo ", 0) == 0) {
      settings.memo_size = std::stoi(text.substr(6));
      continue;
    }
    const size_t a = text.find(" | ");
    const size_t b = text.rfind(" | ");
    ExprCase c = settings;
    c.line = line;
    if (a == std::string::npos || a == b) {
      c.record = "malformed";
    } else {
      c.record = text.substr(0, a);
      c.expression = Unescape(text.substr(a + 3, b - a - 3));
      c.expected = Unescape(text.substr(b + 3));
    }
    cases.push_back(c);
  }
  return cases;
}

class ExprCaseTest : public ExprTest, public ::testing::WithParamInterface<ExprCase> {};

// The message part of an engine error's text (after the description line).
std::string MessageOf(const dbf::EVelmorError& e) {
  const std::string text = e.what();
  const size_t nl = text.find("\r\n");
  return nl == std::string::npos ? text : text.substr(nl + 2);
}

TEST_P(ExprCaseTest, Evaluates) {
  const ExprCase& c = GetParam();
  ASSERT_NE(c.record, "malformed") << "line " << c.line;
  dbf::SetDateFormat(c.date_code);
  dbf::CurrentDateSettings().century = c.century;
  index::SetMemoResultSize(static_cast<uint16_t>(c.memo_size));
  if (c.record == "empty") {
    ASSERT_TRUE(dbf::Select(3));
  } else {
    ASSERT_TRUE(dbf::GO(std::stoi(c.record)));
  }
  std::string got;
  try {
    index::ExprPtr e(index::AssignExpr(c.expression));
    ASSERT_TRUE(e);
    index::Evaluate(e.get());
    got = index::FormatExprResult(*e);
  } catch (const dbf::EVelmorError& error) {
    const std::string message = MessageOf(error);
    got = "!" + std::to_string(error.code()) + " ";
    if (c.expected.size() > 5 && c.expected[5] == '~' && message.find(c.expected.substr(6)) != std::string::npos) {
      got += c.expected.substr(5);
    } else {
      got += "=" + message;
    }
  }
  EXPECT_EQ(TrimRight(got), TrimRight(c.expected)) << "line " << c.line << ": " << c.expression;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExprCaseTest, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<ExprCase>& info) {
                           return "line" + std::to_string(info.param.line);
                         });

}  // namespace
}  // namespace mw::testing
