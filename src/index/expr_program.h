// The compiled form of a key expression: a postfix program of typed
// instructions.  Every operator and function is compiled to an operation
// code for its exact operand types, so the evaluator never looks at types.
//
// Value types are named by their letters: C character, N numeric, D date
// (a Julian day number in a double), L logical (int32), M memo text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mw::index {

// X(name): one operation code each.  Field reads come in pairs: the plain
// one reads the current work area, the ...A one the aliased work area.
#define MW_EXPR_OPCODES(X)                                                                     \
  X(PushC) X(PushN) X(PushL)                                                                   \
  X(FieldC) X(FieldCA) X(FieldN) X(FieldNA) X(FieldF) X(FieldFA) X(FieldD) X(FieldDA)          \
  X(FieldL) X(FieldLA) X(FieldM) X(FieldMA)                                                    \
  X(AddNN) X(AddND) X(AddDN) X(AddCC) X(SubNN) X(SubDN) X(SubDD) X(SubCC)                      \
  X(MulNN) X(DivNN) X(PowNN)                                                                   \
  X(EqNN) X(EqDD) X(EqCC) X(EqLL) X(IdentCC) X(InCC)                                           \
  X(LtNN) X(LtDD) X(LtCC) X(GtNN) X(GtDD) X(GtCC) X(LeNN) X(LeDD) X(LeCC)                      \
  X(GeNN) X(GeDD) X(GeCC) X(NeNN) X(NeDD) X(NeLL) X(NeCC)                                      \
  X(AndLL) X(OrLL) X(NotL) X(NegN)                                                             \
  X(Abs) X(Asc) X(At) X(Cdow) X(Chr) X(Cmonth) X(Ctod) X(Date) X(Day) X(Deleted) X(Dow)        \
  X(Dtoc) X(Dtos) X(Iif) X(Int) X(Left) X(Len) X(Lower) X(Ltrim) X(Max) X(Min) X(Mod)          \
  X(Month) X(Recno) X(Replicate) X(Right) X(Round) X(Rtrim) X(Soundex) X(Space) X(Str)         \
  X(Stuff) X(Substr) X(Trim) X(Upper) X(Val) X(Year)

enum class Opcode : uint8_t {
#define MW_EXPR_ENUM(name) k##name,
  MW_EXPR_OPCODES(MW_EXPR_ENUM)
#undef MW_EXPR_ENUM
      kCount
};

const char* OpcodeName(Opcode op);

// Where a field read finds its value.  area 0 marks the current work area.
struct FieldRef {
  uint16_t field;  // 0-based index into the table's fields
  uint8_t area;
  uint8_t width;   // the field length at compile time
};

// A string constant: its bytes in ExprProgram::constants.
struct ConstRef {
  uint32_t offset;
  uint32_t length;
};

union InstrValue {
  double number;
  int32_t logical;
  ConstRef text;
  FieldRef field;
};

struct ExprInstruction {
  Opcode op;
  uint8_t argc;  // arguments of a function call
  char type;     // type letter of the value the instruction leaves
  InstrValue value;
};

// One cell of the work stack.  A character cell points into the working
// pool and keeps its length so no operation has to measure it again.
struct StrRef {
  char* text;
  uint32_t length;
};

struct Cell {
  union {
    double number;  // N and D
    int32_t logical;
    StrRef str;     // C and M
  };
  char type;
};

struct ExprProgram {
  std::vector<ExprInstruction> code;
  std::string constants;    // each literal followed by its zero byte
  uint16_t stack_depth = 0; // most cells the program ever holds
};

}  // namespace mw::index
