/*
 * Turns expression text into tokens for the parser, one per Next call. Names are resolved against
 * the open tables: fields of the current work area, ALIAS->FIELD references, dotted words such as
 * .T. and .AND., and function keywords. Along the way the scanner accumulates ScanFacts (pool
 * bytes, last field width, decimals), which CompileExpression uses for the result's length and
 * pool size. A string without its closing quote sets ended_, after which every call gives kEnd.
 */
#include "index/expr_scanner.h"

#include <charconv>
#include <cmath>
#include <string>

#include "dbf/engine.h"
#include "dbf/table.h"

namespace mw::index {
namespace {

constexpr int kDefaultDecimals = 2;
constexpr int kAliasAreas = 32;
constexpr size_t kAliasLength = 10;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The dot lets .T. and .AND. scan as names, but it also makes A.AND.B without blanks a single
// name, which resolves only if a field has that name.
bool IsNameStart(char c) { return IsLetter(c) || c == '_' || c == '.'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

Token Simple(Tok kind) {
  Token t;
  t.kind = kind;
  return t;
}

}  // namespace

void Scanner::SkipBlanks() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

Token Scanner::Next() {
  SkipBlanks();
  if (ended_ || pos_ >= text_.size()) return Simple(Tok::kEnd);
  const char c = text_[pos_];
  if (c == '\'' || c == '"') return String(c);
  if (IsDigit(c)) return Number();
  if (IsNameStart(c)) return Name();
  return Operator();
}

Token Scanner::Operator() {
  const char c = text_[pos_++];
  const char n = Peek();
  auto two = [&](Tok kind) {
    ++pos_;
    return Simple(kind);
  };
  switch (c) {
    // Two-character forms are checked first. # is another spelling of <>, and ^ of **. An unknown
    // character gives kError, which has no parse rule.
    case '=': return n == '=' ? two(Tok::kIdent) : Simple(Tok::kEq);
    case '<': return n == '>' ? two(Tok::kNe) : n == '=' ? two(Tok::kLe) : Simple(Tok::kLt);
    case '>': return n == '=' ? two(Tok::kGe) : Simple(Tok::kGt);
    case '*': return n == '*' ? two(Tok::kPower) : Simple(Tok::kStar);
    case '#': return Simple(Tok::kNe);
    case '^': return Simple(Tok::kPower);
    case '+': return Simple(Tok::kPlus);
    case '-': return Simple(Tok::kMinus);
    case '/': return Simple(Tok::kSlash);
    case '$': return Simple(Tok::kDollar);
    case '(': return Simple(Tok::kLParen);
    case ')': return Simple(Tok::kRParen);
    case ',': return Simple(Tok::kComma);
    default: return Simple(Tok::kError);
  }
}

// Digits with at most one point and one exponent letter; no sign.
Token Scanner::Number() {
  const size_t start = pos_;
  bool point = false, exponent = false;
  for (; pos_ < text_.size(); ++pos_) {
    const char c = text_[pos_];
    if (IsDigit(c)) continue;
    if (c == '.' && !point && !exponent) {
      point = true;
    } else if ((c == 'E' || c == 'e') && !exponent) {
      exponent = true;
    } else {
      break;
    }
  }
  Token t = Simple(Tok::kNumber);
  const char* first = text_.data() + start;
  auto res = std::from_chars(first, text_.data() + pos_, t.number);
  // A value too large for a double becomes infinity.
  if (res.ec == std::errc::result_out_of_range) t.number = HUGE_VAL;
  // Every numeric literal sets decimals to 2, whatever its digits.
  facts_.decimals = kDefaultDecimals;
  return t;
}

// Runs to the same quote; no escapes.  Without its closing quote the
// literal ends the token stream.
Token Scanner::String(char quote) {
  // The other quote character is ordinary text inside a literal, so "it's" is a four-character
  // literal.
  const size_t close = text_.find(quote, pos_ + 1);
  if (close == std::string_view::npos) {
    ended_ = true;
    pos_ = text_.size();
    return Simple(Tok::kEnd);
  }
  Token t = Simple(Tok::kString);
  t.text = text_.substr(pos_ + 1, close - pos_ - 1);
  pos_ = close + 1;
  // Each literal adds its bytes plus a zero byte to the pool.
  facts_.pool += static_cast<uint32_t>(t.text.size()) + 1;
  facts_.decimals = kDefaultDecimals;
  return t;
}

// Upper-cases as it goes and allows one -> to split alias from field: cust->name gives alias CUST
// and field NAME.
Token Scanner::Name() {
  std::string name;
  size_t arrow = std::string::npos;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (IsNameChar(c)) {
      name += Upper(c);
      ++pos_;
    } else if (c == '-' && Peek(1) == '>' && arrow == std::string::npos) {
      arrow = name.size();
      name += "->";
      pos_ += 2;
    } else {
      break;
    }
  }
  if (arrow != std::string::npos) {
    return ResolveAliased(std::string_view(name).substr(0, arrow), std::string_view(name).substr(arrow + 2));
  }
  return Resolve(name);
}

Token Scanner::Resolve(std::string_view name) {
  // Fields of the current table are checked before dotted words and functions, so a field named
  // like a function hides that function unless a ( follows the name.
  if (dbf::Table* t = dbf::CurrentTable()) {
    for (size_t i = 0; i < t->fields.size(); ++i) {
      if (t->fields[i].name != name) continue;
      size_t ahead = pos_;
      while (ahead < text_.size() && (text_[ahead] == ' ' || text_[ahead] == '\t')) ++ahead;
      if (ahead < text_.size() && text_[ahead] == '(') break;  // a function call
      return FieldToken(0, dbf::SelectedArea(), i, false);
    }
  }
  if (name == ".T.") return Simple(Tok::kTrue);
  if (name == ".F.") return Simple(Tok::kFalse);
  if (name == ".NOT.") return Simple(Tok::kNot);
  if (name == ".AND.") return Simple(Tok::kAnd);
  if (name == ".OR.") return Simple(Tok::kOr);
  const FunctionInfo* f = FindFunction(name);
  if (f == nullptr) return Simple(Tok::kError);
  Token tok = Simple(Tok::kFunction);
  tok.function = f;
  // Functions add their table's pool bytes and set decimals to 2.
  facts_.decimals = kDefaultDecimals;
  facts_.pool += f->pool;
  return tok;
}

Token Scanner::ResolveAliased(std::string_view alias, std::string_view name) {
  // Only the first ten characters of both aliases are compared, across work areas 1 to 32.
  alias = alias.substr(0, kAliasLength);
  for (int n = 1; n <= kAliasAreas; ++n) {
    dbf::Table* t = dbf::TableIn(n);
    if (t == nullptr || std::string_view(dbf::Alias(n)).substr(0, kAliasLength) != alias) continue;
    for (size_t i = 0; i < t->fields.size(); ++i) {
      if (t->fields[i].name == name) return FieldToken(n, n, i, true);
    }
    break;  // only the first work area with the alias counts
  }
  return Simple(Tok::kError);
}

// area: what the instruction stores (0 = the current work area); slot: the
// work area the field was found in.
Token Scanner::FieldToken(int area, int slot, size_t index, bool aliased) {
  const dbf::FieldDef& f = dbf::TableIn(slot)->fields[index];
  Token t = Simple(Tok::kField);
  t.field = FieldRef{static_cast<uint16_t>(index), static_cast<uint8_t>(area), f.length};
  t.field_type = f.type;
  t.aliased = aliased;
  // Each field overwrites the width, so ScanFacts keeps the length of the last field scanned.
  facts_.width = f.length;
  if (f.type == 'N' || f.type == 'F') {
    // The first numeric field sets its own decimals, and a second one sets 2. Literals and
    // functions also set 2, so order counts: with PRICE N(10,3), PRICE * 2 ends at 2 and 2 * PRICE
    // ends at 3.
    facts_.decimals = facts_.numeric_field_seen ? kDefaultDecimals : f.decimals;
    facts_.numeric_field_seen = true;
  } else if (f.type == 'C') {
    // Only character fields add to the pool, each adding its length plus a zero byte.
    facts_.pool += static_cast<uint32_t>(f.length) + 1;
  }
  return t;
}

}  // namespace mw::index
