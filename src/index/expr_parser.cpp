/*
 * Compiles expression text into a postfix program in one pass. The Compiler pulls tokens from the
 * Scanner and dispatches each one through the Rule table to a prefix or infix member; each member
 * emits the instructions for what it parsed and returns that value's type letter. Operator and
 * function checks pick one opcode per exact operand types or throw CompileError. Emit tracks the
 * work-stack height for the program's stack size, while Hold objects count open constructs against
 * kParseStackSize. CompileExpression then derives length, decimals and pool size from the result
 * type and the scanner's facts.
 */
#include "index/expr_parser.h"

#include <algorithm>
#include <cstring>

#include "index/expr.h"
#include "index/expr_scanner.h"

namespace mw::index {
namespace {

constexpr int kDefaultDecimals = 2;
constexpr char kSyntaxError[] = "Syntax error";

// Binding strength, loosest first. ParsePrecedence keeps folding operators whose level is at least
// the one asked for, so kNone, which every non-operator token has, must stay lowest for an operand
// to end.
enum Prec : uint8_t {
  kNone, kOr, kAnd, kEquality, kContain, kCompare, kTerm, kFactor, kPower, kUnary
};

// The operand types each operator accepts and the code for each pair.
struct OperatorForm {
  Tok tok;
  char left, right;
  Opcode op;
  char result;
};

// Binary searches these rows for an exact (operator, left, right) match; any other pairing, such
// as N * C or any M operand, is a type mismatch.
constexpr OperatorForm kForms[] = {
    {Tok::kPlus, 'N', 'N', Opcode::kAddNN, 'N'},   {Tok::kPlus, 'N', 'D', Opcode::kAddND, 'D'},
    {Tok::kPlus, 'D', 'N', Opcode::kAddDN, 'D'},   {Tok::kPlus, 'C', 'C', Opcode::kAddCC, 'C'},
    {Tok::kMinus, 'N', 'N', Opcode::kSubNN, 'N'},  {Tok::kMinus, 'D', 'N', Opcode::kSubDN, 'D'},
    {Tok::kMinus, 'D', 'D', Opcode::kSubDD, 'N'},  {Tok::kMinus, 'C', 'C', Opcode::kSubCC, 'C'},
    {Tok::kStar, 'N', 'N', Opcode::kMulNN, 'N'},   {Tok::kSlash, 'N', 'N', Opcode::kDivNN, 'N'},
    {Tok::kPower, 'N', 'N', Opcode::kPowNN, 'N'},
    {Tok::kEq, 'N', 'N', Opcode::kEqNN, 'L'},      {Tok::kEq, 'D', 'D', Opcode::kEqDD, 'L'},
    {Tok::kEq, 'C', 'C', Opcode::kEqCC, 'L'},      {Tok::kEq, 'L', 'L', Opcode::kEqLL, 'L'},
    {Tok::kIdent, 'C', 'C', Opcode::kIdentCC, 'L'}, {Tok::kDollar, 'C', 'C', Opcode::kInCC, 'L'},
    {Tok::kLt, 'N', 'N', Opcode::kLtNN, 'L'},      {Tok::kLt, 'D', 'D', Opcode::kLtDD, 'L'},
    {Tok::kLt, 'C', 'C', Opcode::kLtCC, 'L'},      {Tok::kGt, 'N', 'N', Opcode::kGtNN, 'L'},
    {Tok::kGt, 'D', 'D', Opcode::kGtDD, 'L'},      {Tok::kGt, 'C', 'C', Opcode::kGtCC, 'L'},
    {Tok::kLe, 'N', 'N', Opcode::kLeNN, 'L'},      {Tok::kLe, 'D', 'D', Opcode::kLeDD, 'L'},
    {Tok::kLe, 'C', 'C', Opcode::kLeCC, 'L'},      {Tok::kGe, 'N', 'N', Opcode::kGeNN, 'L'},
    {Tok::kGe, 'D', 'D', Opcode::kGeDD, 'L'},      {Tok::kGe, 'C', 'C', Opcode::kGeCC, 'L'},
    {Tok::kNe, 'N', 'N', Opcode::kNeNN, 'L'},      {Tok::kNe, 'D', 'D', Opcode::kNeDD, 'L'},
    {Tok::kNe, 'L', 'L', Opcode::kNeLL, 'L'},      {Tok::kNe, 'C', 'C', Opcode::kNeCC, 'L'},
    {Tok::kAnd, 'L', 'L', Opcode::kAndLL, 'L'},    {Tok::kOr, 'L', 'L', Opcode::kOrLL, 'L'},
};

// Spelling used in type-mismatch messages; ** and ^ scan to the same token, so both are named.
const char* OperatorName(Tok tok) {
  switch (tok) {
    case Tok::kPlus: return "+";
    case Tok::kMinus: return "-";
    case Tok::kStar: return "*";
    case Tok::kSlash: return "/";
    case Tok::kPower: return "** or ^";
    case Tok::kEq: return "=";
    case Tok::kIdent: return "==";
    case Tok::kDollar: return "$";
    case Tok::kNe: return "<>";
    case Tok::kLt: return "<";
    case Tok::kGt: return ">";
    case Tok::kLe: return "<=";
    case Tok::kGe: return ">=";
    case Tok::kAnd: return ".AND.";
    case Tok::kOr: return ".OR.";
    default: return "?";
  }
}

std::string OperatorMismatch(const char* name) {
  return std::string("PARSER:Type mismatch in expression \"") + name + "\"";
}

class Compiler;
using PrefixFn = char (Compiler::*)();
using InfixFn = char (Compiler::*)(char left);

struct ParseRule {
  PrefixFn prefix;
  InfixFn infix;
  Prec prec;
};

// Holds the scanner, the lookahead token current_ and the token just consumed, previous_. depth_
// counts open constructs for the nesting limit, and stack_ counts the cells the emitted code holds
// at this point.
class Compiler {
 public:
  Compiler(std::string_view text, CompiledExpr& out) : scanner_(text), out_(out) {}

  // Advance primes current_ before the first rule runs. Any token left after the expression, as in
  // "A B" or a stray ")", is a syntax error.
  char Run() {
    Advance();
    const char type = Expression();
    if (current_.kind != Tok::kEnd) Fail(kSyntaxError);
    return type;
  }
  const ScanFacts& Facts() const { return scanner_.Facts(); }
  uint16_t MaxStack() const { return static_cast<uint16_t>(std::max(max_stack_, 1)); }

  // Parse rules, one per token kind.
  char Literal();
  char Field();
  char Call();
  char Grouping();
  char Unary();
  char Binary(char left);

 private:
  // Entries held on the parse stack while a construct is open.
  class Hold {
   public:
    // Adds n to depth_ and removes it when the owning rule returns or unwinds, so depth_ mirrors
    // how many constructs are open at once.
    Hold(Compiler& c, int n) : c_(c), n_(n) { c_.Push(n); }
    ~Hold() { c_.depth_ -= n_; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    Compiler& c_;
    int n_;
  };

  static const ParseRule& Rule(Tok kind);
  void Advance() {
    previous_ = current_;
    current_ = scanner_.Next();
  }
  void Expect(Tok kind) {
    if (current_.kind != kind) Fail(kSyntaxError);
    Advance();
  }
  void Push(int n) {
    depth_ += n;
    if (depth_ > kParseStackSize) Fail("Parser_stack_overflow");
  }
  char Expression() { return ParsePrecedence(kOr); }
  char ParsePrecedence(Prec prec);
  void Emit(Opcode op, char type, int pops, uint8_t argc = 0, InstrValue value = {});
  [[noreturn]] void Fail(std::string reason) {
    throw CompileError{std::move(reason), scanner_.Text(), scanner_.Position()};
  }

  Scanner scanner_;
  CompiledExpr& out_;
  Token previous_, current_;
  // This counts as one entry, so a literal inside n parentheses needs 1 + n + 1 <= 150, which
  // allows at most 148 parentheses.
  int depth_ = 1;  // the parser's start state
  int stack_ = 0, max_stack_ = 0;
};

// Indexed by the Tok value, so the rows must follow the Tok order; the static_assert checks only
// the count, not the order.
const ParseRule& Compiler::Rule(Tok kind) {
  static const ParseRule kRules[] = {
      /* kEnd      */ {nullptr, nullptr, kNone},
      /* kNumber   */ {&Compiler::Literal, nullptr, kNone},
      /* kString   */ {&Compiler::Literal, nullptr, kNone},
      /* kField    */ {&Compiler::Field, nullptr, kNone},
      /* kFunction */ {&Compiler::Call, nullptr, kNone},
      /* kTrue     */ {&Compiler::Literal, nullptr, kNone},
      /* kFalse    */ {&Compiler::Literal, nullptr, kNone},
      /* kNot      */ {&Compiler::Unary, nullptr, kNone},
      /* kAnd      */ {nullptr, &Compiler::Binary, kAnd},
      /* kOr       */ {nullptr, &Compiler::Binary, kOr},
      /* kPlus     */ {&Compiler::Unary, &Compiler::Binary, kTerm},
      /* kMinus    */ {&Compiler::Unary, &Compiler::Binary, kTerm},
      /* kStar     */ {nullptr, &Compiler::Binary, kFactor},
      /* kSlash    */ {nullptr, &Compiler::Binary, kFactor},
      /* kPower    */ {nullptr, &Compiler::Binary, kPower},
      /* kEq       */ {nullptr, &Compiler::Binary, kEquality},
      /* kIdent    */ {nullptr, &Compiler::Binary, kContain},
      /* kNe       */ {nullptr, &Compiler::Binary, kEquality},
      /* kLt       */ {nullptr, &Compiler::Binary, kCompare},
      /* kGt       */ {nullptr, &Compiler::Binary, kCompare},
      /* kLe       */ {nullptr, &Compiler::Binary, kCompare},
      /* kGe       */ {nullptr, &Compiler::Binary, kCompare},
      /* kDollar   */ {nullptr, &Compiler::Binary, kContain},
      /* kLParen   */ {&Compiler::Grouping, nullptr, kNone},
      /* kRParen   */ {nullptr, nullptr, kNone},
      /* kComma    */ {nullptr, nullptr, kNone},
      /* kError    */ {nullptr, nullptr, kNone},
  };
  static_assert(sizeof kRules / sizeof kRules[0] == static_cast<size_t>(Tok::kCount));
  return kRules[static_cast<size_t>(kind)];
}

// Every binary operator is left-associative: the right operand binds one
// level tighter.
char Compiler::ParsePrecedence(Prec prec) {
  Advance();
  const PrefixFn prefix = Rule(previous_.kind).prefix;
  if (prefix == nullptr) Fail(kSyntaxError);
  char type = (this->*prefix)();
  // Example: -2^2 parses as (-2)^2. Unary asks for kUnary and stops before ^, and this loop in the
  // caller then applies ^ to the negated value.
  while (prec <= Rule(current_.kind).prec) {
    Advance();
    type = (this->*Rule(previous_.kind).infix)(type);
  }
  return type;
}

void Compiler::Emit(Opcode op, char type, int pops, uint8_t argc, InstrValue value) {
  out_.program.code.push_back(ExprInstruction{op, argc, type, value});
  // Each instruction leaves one value, so the height changes by 1 - pops: a binary operator nets
  // -1 and a zero-argument call nets +1.
  stack_ += 1 - pops;
  max_stack_ = std::max(max_stack_, stack_);
}

char Compiler::Literal() {
  Hold operand(*this, 1);
  InstrValue v{};
  switch (previous_.kind) {
    case Tok::kNumber:
      v.number = previous_.number;
      Emit(Opcode::kPushN, 'N', 0, 0, v);
      return 'N';
    case Tok::kString: {
      std::string& pool = out_.program.constants;
      // The offset is the pool size before appending: with 3 bytes already there, "XYZ" gets
      // offset 3 and length 3, and adds 4 bytes including its zero byte.
      v.text = ConstRef{static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(previous_.text.size())};
      pool.append(previous_.text);
      pool.push_back('\0');
      Emit(Opcode::kPushC, 'C', 0, 0, v);
      return 'C';
    }
    // Only kTrue and kFalse reach here, the remaining tokens whose rule is Literal.
    default:
      v.logical = previous_.kind == Tok::kTrue ? 1 : 0;
      Emit(Opcode::kPushL, 'L', 0, 0, v);
      return 'L';
  }
}

char Compiler::Field() {
  Hold operand(*this, 1);
  struct Read {
    char field_type;
    Opcode plain, aliased;
    char type;
  };
  // Picks the opcode pair by dbf field type. F fields read as numbers, and the aliased opcode is
  // chosen when the name had an alias prefix.
  static constexpr Read kReads[] = {
      {'C', Opcode::kFieldC, Opcode::kFieldCA, 'C'}, {'N', Opcode::kFieldN, Opcode::kFieldNA, 'N'},
      {'F', Opcode::kFieldF, Opcode::kFieldFA, 'N'}, {'D', Opcode::kFieldD, Opcode::kFieldDA, 'D'},
      {'L', Opcode::kFieldL, Opcode::kFieldLA, 'L'}, {'M', Opcode::kFieldM, Opcode::kFieldMA, 'M'},
  };
  for (const Read& r : kReads) {
    if (r.field_type != previous_.field_type) continue;
    InstrValue v{};
    v.field = previous_.field;
    Emit(previous_.aliased ? r.aliased : r.plain, r.type, 0, 0, v);
    return r.type;
  }
  Fail(kSyntaxError);  // a field type no expression can read
}

// Emits nothing of its own; it only holds depth and requires the closing parenthesis.
char Compiler::Grouping() {
  Hold paren(*this, 1);
  const char type = Expression();
  Expect(Tok::kRParen);
  return type;
}

char Compiler::Unary() {
  const Tok tok = previous_.kind;
  Hold op(*this, 1);
  // kUnary is above every binary level, so the operand is a single primary: .NOT. A .AND. B is
  // (.NOT. A) .AND. B.
  const char type = ParsePrecedence(kUnary);
  if (tok == Tok::kNot) {
    if (type != 'L') Fail(OperatorMismatch(".NOT."));
    Emit(Opcode::kNotL, 'L', 1);
    return 'L';
  }
  if (type != 'N') Fail(OperatorMismatch(tok == Tok::kMinus ? "Unary -" : "Unary +"));
  // Unary plus only checks the type and emits nothing.
  if (tok == Tok::kMinus) Emit(Opcode::kNegN, 'N', 1);
  return 'N';
}

char Compiler::Binary(char left) {
  const Tok tok = previous_.kind;
  Hold pending(*this, 2);  // the left operand and the operator
  // Asking for one level above the operator's own groups A - B - C as (A - B) - C. The hold ends
  // before the next operator is read, so left chains do not add depth.
  const char right = ParsePrecedence(static_cast<Prec>(Rule(tok).prec + 1));
  for (const OperatorForm& f : kForms) {
    if (f.tok == tok && f.left == left && f.right == right) {
      Emit(f.op, f.result, 2);
      return f.result;
    }
  }
  Fail(OperatorMismatch(OperatorName(tok)));
}

// Arguments are checked against the function's letters once ")" is read.
char Compiler::Call() {
  const FunctionInfo& f = *previous_.function;
  Hold keyword(*this, 1);
  Expect(Tok::kLParen);
  Hold paren(*this, 1);
  // Eight slots cover every function's letters, which number at most four. A longer list keeps
  // counting and then fails the count check.
  char types[8] = {};
  size_t count = 0;
  int held = 0;
  if (current_.kind != Tok::kRParen) {
    for (;;) {
      const char t = Expression();
      if (count < sizeof types) types[count] = t;
      ++count;
      if (current_.kind != Tok::kComma) break;
      Advance();
      Push(2);  // the argument and its comma
      held += 2;
    }
  }
  // The holds for the comma-separated arguments are dropped here, because the two Hold objects
  // cover only the keyword and the parenthesis.
  depth_ -= held;
  Expect(Tok::kRParen);
  const size_t max_args = std::strlen(f.args);
  const std::string mismatch = std::string("PARSER:Type mismatch in function \"") + f.name + "\"";
  if (count < f.required || count > max_args) Fail(mismatch);
  char x = 0;  // the type every X stands for
  for (size_t i = 0; i < count; ++i) {
    char want = f.args[i];
    if (want == 'X') {
      // The first X argument that is N or D fixes x. If that argument is C or L, x stays 0 and the
      // check below fails. MAX(DATE(), 3) fixes D and rejects the 3.
      if (x == 0 && (types[i] == 'N' || types[i] == 'D')) x = types[i];
      want = x;
    }
    if (types[i] != want) Fail(mismatch);
  }
  const char result = f.result == 'X' ? x : f.result;
  // Pops one cell per argument; argc records how many were given, since STR takes one to three.
  Emit(f.op, result, static_cast<int>(count), static_cast<uint8_t>(count));
  return result;
}

}  // namespace

void CompileExpression(std::string_view text, uint16_t memo_pool, CompiledExpr& out) {
  Compiler compiler(text, out);
  const char type = compiler.Run();
  const ScanFacts& facts = compiler.Facts();
  out.type = type;
  out.program.stack_depth = compiler.MaxStack();
  // Memo results take the caller's memo_pool. Other results take the bytes the scanner summed for
  // literals, character fields and functions, capped at 65535.
  const uint32_t pool = type == 'M' ? memo_pool : facts.pool;
  out.pool_size = static_cast<uint16_t>(std::min<uint32_t>(pool, UINT16_MAX));
  out.decimals = 0;
  switch (type) {
    case 'N': {
      // Decimals come from ScanFacts unless they exceed 18. Length is the last scanned field's
      // width if it leaves room for dec + 2, otherwise dec + 11: a lone N(3,2) field gives 3 < 4,
      // so the length is 13.
      const int dec = facts.decimals <= 18 ? facts.decimals : kDefaultDecimals;
      out.decimals = static_cast<uint8_t>(dec);
      out.length = static_cast<uint16_t>(facts.width >= dec + 2 ? facts.width : dec + 11);
      break;
    }
    case 'C':
      // A character result gets a fixed length only when the pool is exactly width + 1, which is
      // what one character field of that width adds; otherwise the length is 0.
      out.length = static_cast<uint16_t>(out.pool_size == facts.width + 1 ? facts.width : 0);
      break;
    case 'D': out.length = 8; break;
    case 'L': out.length = 1; break;
    default: out.length = out.pool_size; break;
  }
}

// "[" from the start, or "[..." from 51 characters before the scanner;
// 51 characters and "...]" when more follows, else the rest and "]".
std::string ErrorContext(const CompileError& error) {
  constexpr size_t kShown = 51;
  const std::string_view text = error.text;
  std::string excerpt;
  size_t start = 0;
  if (error.position <= 50) {
    excerpt = "[";
  } else {
    // Position 60 starts the excerpt at 9. With a 100-character text, the excerpt is "[...", then
    // characters 9 to 59, then "...]".
    start = error.position - kShown;
    excerpt = "[...";
  }
  const std::string_view rest = text.substr(std::min(start, text.size()));
  if (rest.size() > kShown) {
    excerpt.append(rest.substr(0, kShown)).append("...]");
  } else {
    excerpt.append(rest).append("]");
  }
  return "Error in expression : " + error.reason + "\r\n" + excerpt + "\r\n [AssignExpr]";
}

}  // namespace mw::index
