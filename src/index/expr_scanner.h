// The scanner: turns expression text into tokens, resolving names to field
// references (of the current work area, or ALIAS->FIELD over work areas
// 1-32) and function keywords.  While it scans it gathers what sizes the
// result: the width of the last field, the decimals and the working pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "index/expr_functions.h"
#include "index/expr_program.h"

namespace mw::index {

enum class Tok : uint8_t {
  kEnd, kNumber, kString, kField, kFunction, kTrue, kFalse,
  kNot, kAnd, kOr, kPlus, kMinus, kStar, kSlash, kPower,
  kEq, kIdent, kNe, kLt, kGt, kLe, kGe, kDollar,
  kLParen, kRParen, kComma,
  kError,  // any other character, or a name that means nothing
  kCount
};

struct Token {
  Tok kind = Tok::kEnd;
  double number = 0;
  std::string_view text;  // a string literal's characters
  const FunctionInfo* function = nullptr;
  FieldRef field{};
  char field_type = 0;    // C N F D L M
  bool aliased = false;
};

// Facts for the result's length, decimals and the working pool size.
struct ScanFacts {
  int width = 0;       // of the last field read
  int decimals = 19;
  bool numeric_field_seen = false;
  uint32_t pool = 0;
};

class Scanner {
 public:
  static constexpr size_t kMaxText = 255;  // characters read at most

  explicit Scanner(std::string_view text) : text_(text.substr(0, kMaxText)) {}
  Token Next();
  // Characters read so far: where the scanner stands.
  size_t Position() const { return pos_; }
  std::string_view Text() const { return text_; }
  const ScanFacts& Facts() const { return facts_; }

 private:
  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void SkipBlanks();
  Token Operator();
  Token Number();
  Token String(char quote);
  Token Name();
  Token Resolve(std::string_view name);
  Token ResolveAliased(std::string_view alias, std::string_view name);
  Token FieldToken(int area, int slot, size_t index, bool aliased);

  std::string_view text_;
  size_t pos_ = 0;
  bool ended_ = false;
  ScanFacts facts_;
};

}  // namespace mw::index
