// The evaluator's machine: the work stack and the working pool of one
// compiled expression during one evaluation.  Character values live in the
// pool, which is used strictly as a stack: a pushed string is copied to the
// cursor with its zero byte, a popped one gives its bytes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "index/expr.h"

namespace mw::index {

// A character result that does not fit into the rest of the pool.
struct PoolOverflow {};

struct Machine {
  Cell* sp;      // next free cell
  char* cursor;  // next free pool byte
  char* end;     // one past the pool
  const char* constants;  // the program's string constants
  bool divided_by_zero = false;

  double PopNumber() { return (--sp)->number; }
  bool PopLogical() { return (--sp)->logical != 0; }
  StrRef PopString() {
    --sp;
    cursor = sp->str.text;
    return sp->str;
  }
  Cell& Top() { return sp[-1]; }

  void PushNumber(double v, char type = 'N') {
    sp->number = v;
    sp->type = type;
    ++sp;
  }
  void PushLogical(bool v) {
    sp->logical = v ? 1 : 0;
    sp->type = 'L';
    ++sp;
  }
  // Space for n characters and the zero byte at the cursor.
  char* Reserve(size_t n) {
    if (n >= static_cast<size_t>(end - cursor)) throw PoolOverflow{};
    return cursor;
  }
  // Makes the n characters at text (the cursor or an operand's place) the
  // topmost string.
  void PushString(char* text, size_t n, char type = 'C') {
    text[n] = '\0';
    cursor = text + n + 1;
    sp->str = StrRef{text, static_cast<uint32_t>(n)};
    sp->type = type;
    ++sp;
  }
  void PushCopy(const char* src, size_t n) {
    char* dst = Reserve(n);
    std::memmove(dst, src, n);
    PushString(dst, n);
  }
  // Sets the length of an operand string changed in place.
  void Resize(StrRef& s, size_t n) {
    s.length = static_cast<uint32_t>(n);
    s.text[n] = '\0';
    cursor = s.text + n + 1;
  }
};

using Handler = void (*)(Machine&, const ExprInstruction&);

#define MW_EXPR_DECLARE(name) void Op##name(Machine& m, const ExprInstruction& in);
MW_EXPR_OPCODES(MW_EXPR_DECLARE)
#undef MW_EXPR_DECLARE

// Counts and positions: truncated toward zero, NaN as 0, clamped to int64.
int64_t Whole(double v);

}  // namespace mw::index
