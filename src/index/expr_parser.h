// The parser and code generator: a precedence-climbing parser driven by a
// table of parse rules, emitting the postfix program while it checks the
// type of every operator and function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mw::index {

struct CompiledExpr;

// A syntax or type error; position is where the scanner stood.
struct CompileError {
  std::string reason;
  std::string_view text;  // the text the scanner read
  size_t position;
};

// Deepest nesting the parser accepts; deeper gives "Parser_stack_overflow".
inline constexpr int kParseStackSize = 150;

// Fills program, type, length, decimals and pool size of out from text, or
// throws CompileError.  memo_pool: pool size of a memo expression.
void CompileExpression(std::string_view text, uint16_t memo_pool, CompiledExpr& out);

// The 351 context text for an error: reason, CR LF, excerpt, " [AssignExpr]".
std::string ErrorContext(const CompileError& error);

}  // namespace mw::index
