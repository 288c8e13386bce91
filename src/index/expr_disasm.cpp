// A readable listing of a compiled program.
#include <cstdio>
#include <string>

#include "index/expr.h"

namespace mw::index {
namespace {

constexpr const char* kNames[] = {
#define MW_EXPR_NAME(name) #name,
    MW_EXPR_OPCODES(MW_EXPR_NAME)
#undef MW_EXPR_NAME
};

std::string Operand(const CompiledExpr& e, const ExprInstruction& in) {
  char buf[64];
  switch (in.op) {
    case Opcode::kPushC:
      return "'" + e.program.constants.substr(in.value.text.offset, in.value.text.length) + "'";
    case Opcode::kPushN:
      std::snprintf(buf, sizeof buf, "%.15g", in.value.number);
      return buf;
    case Opcode::kPushL:
      return in.value.logical ? ".T." : ".F.";
    case Opcode::kFieldC: case Opcode::kFieldN: case Opcode::kFieldF: case Opcode::kFieldD:
    case Opcode::kFieldL: case Opcode::kFieldM:
    case Opcode::kFieldCA: case Opcode::kFieldNA: case Opcode::kFieldFA: case Opcode::kFieldDA:
    case Opcode::kFieldLA: case Opcode::kFieldMA:
      std::snprintf(buf, sizeof buf, "area %d field %d width %d", in.value.field.area, in.value.field.field + 1,
                    in.value.field.width);
      return buf;
    default:
      if (in.argc == 0) return {};
      std::snprintf(buf, sizeof buf, "args %d", in.argc);
      return buf;
  }
}

}  // namespace

const char* OpcodeName(Opcode op) {
  const size_t i = static_cast<size_t>(op);
  return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "?";
}

std::string Disassemble(const CompiledExpr& e) {
  char head[128];
  std::snprintf(head, sizeof head, "type %c length %d decimals %d pool %d stack %d\n", e.type, e.length, e.decimals,
                e.pool_size, e.program.stack_depth);
  std::string out = head;
  for (size_t i = 0; i < e.program.code.size(); ++i) {
    const ExprInstruction& in = e.program.code[i];
    char line[48];
    std::snprintf(line, sizeof line, "%04zu %-10s %c ", i, OpcodeName(in.op), in.type);
    out += line;
    out += Operand(e, in);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  }
  return out;
}

}  // namespace mw::index
