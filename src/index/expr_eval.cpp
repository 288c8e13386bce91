// The evaluator: one pass over the program, dispatching on the operation
// code alone.  Nothing here allocates.
#include <cmath>
#include <cstring>
#include <limits>

#include "dbf/error.h"
#include "index/expr_machine.h"

namespace mw::index {
namespace {

constexpr Handler kHandlers[] = {
#define MW_EXPR_HANDLER(name) &Op##name,
    MW_EXPR_OPCODES(MW_EXPR_HANDLER)
#undef MW_EXPR_HANDLER
};
static_assert(sizeof kHandlers / sizeof kHandlers[0] == static_cast<size_t>(Opcode::kCount));

constexpr char kDivideByZero[] = "Error during evaluation: Divide by 0 [Evaluate/Engine]";
constexpr char kPoolOverflow[] = "Working pool overflow [PARSER/Allocate]";

// Runs the program; false when the pool overflowed.
bool Run(CompiledExpr& e, Machine& m) {
  try {
    for (const ExprInstruction& in : e.program.code) kHandlers[static_cast<size_t>(in.op)](m, in);
  } catch (const PoolOverflow&) {
    return false;
  }
  return true;
}

void SetResult(CompiledExpr& e, const Cell& top) {
  switch (e.type) {
    case 'C':
    case 'M':
      e.result = top.str.text;
      break;
    case 'L':
      e.logical = top.logical;
      e.result = &e.logical;
      break;
    default:
      e.number = top.number;
      e.result = &e.number;
      break;
  }
}

}  // namespace

const void* Evaluate(CompiledExpr* expr) {
  if (expr == nullptr) return nullptr;
  CompiledExpr& e = *expr;
  char* pool = e.pool.get();
  Machine m{e.stack.get(), pool, pool + e.pool_size, e.program.constants.data()};
  e.cursor = pool;
  pool[0] = '\0';
  const bool complete = Run(e, m);
  e.cursor = m.cursor;
  if (complete && m.sp == e.stack.get() + 1) {
    SetResult(e, e.stack[0]);
  } else {
    // What is left after an overflow: an empty text, a zero.
    Cell blank{};
    blank.str = StrRef{pool, 0};
    pool[0] = '\0';
    SetResult(e, blank);
  }
  if (!complete) {
    dbf::RecordError(354, kPoolOverflow);
  } else if (m.divided_by_zero) {
    dbf::RecordError(358, kDivideByZero);
  }
  return e.result;
}

int64_t Whole(double v) {
  if (!(v == v)) return 0;
  constexpr double kLimit = 9.2e18;
  if (v >= kLimit) return static_cast<int64_t>(kLimit);
  if (v <= -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v);
}

// --- constants ---------------------------------------------------------------

void OpPushC(Machine& m, const ExprInstruction& in) {
  m.PushCopy(m.constants + in.value.text.offset, in.value.text.length);
}
void OpPushN(Machine& m, const ExprInstruction& in) { m.PushNumber(in.value.number); }
void OpPushL(Machine& m, const ExprInstruction& in) { m.PushLogical(in.value.logical != 0); }

// --- arithmetic ----------------------------------------------------------------

void OpAddNN(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number += b;
}
void OpAddND(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number += b;
  m.Top().type = 'D';
}
void OpAddDN(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number += b;
}
void OpSubNN(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number -= b;
}
void OpSubDN(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number -= b;
}
void OpSubDD(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number -= b;
  m.Top().type = 'N';
}
void OpMulNN(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number *= b;
}
// Dividing by zero is reported once the evaluation is complete; the
// quotient is 1e250 meanwhile.
void OpDivNN(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  if (b == 0) {
    m.divided_by_zero = true;
    m.Top().number = 1e250;
    return;
  }
  m.Top().number /= b;
}
// The power of a left operand of 0 or below follows the usual rules rather
// than going through its logarithm: (-2) ^ 2 is 4.
void OpPowNN(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  m.Top().number = std::pow(m.Top().number, b);
}
void OpNegN(Machine& m, const ExprInstruction&) { m.Top().number = -m.Top().number; }

// --- character concatenation -----------------------------------------------------

// The right operand sits right behind the left one's zero byte.
void OpAddCC(Machine& m, const ExprInstruction&) {
  const StrRef b = m.PopString();
  StrRef& a = m.Top().str;
  std::memmove(a.text + a.length, b.text, b.length);
  m.Resize(a, a.length + b.length);
}

// The left operand's trailing blanks move behind the right operand.
void OpSubCC(Machine& m, const ExprInstruction&) {
  const StrRef b = m.PopString();
  StrRef& a = m.Top().str;
  size_t kept = a.length;
  while (kept > 0 && a.text[kept - 1] == ' ') --kept;
  const size_t blanks = a.length - kept;
  std::memmove(a.text + kept, b.text, b.length);
  std::memset(a.text + kept + b.length, ' ', blanks);
  m.Resize(a, a.length + b.length);
}

// --- logical -------------------------------------------------------------------------

void OpAndLL(Machine& m, const ExprInstruction&) {
  const bool b = m.PopLogical();
  m.Top().logical = (m.Top().logical != 0 && b) ? 1 : 0;
}
void OpOrLL(Machine& m, const ExprInstruction&) {
  const bool b = m.PopLogical();
  m.Top().logical = (m.Top().logical != 0 || b) ? 1 : 0;
}
void OpNotL(Machine& m, const ExprInstruction&) { m.Top().logical = m.Top().logical != 0 ? 0 : 1; }

}  // namespace mw::index
