// The function keywords of the expression language: accepted spellings,
// argument types, result type, operation code and the working-pool bytes a
// call needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "index/expr_program.h"

namespace mw::index {

struct FunctionInfo {
  const char* name;
  uint8_t min_length;  // shortest accepted prefix of name
  Opcode op;
  // One letter per argument; X stands for N or D, the same for every X,
  // and then the result is that type too.
  const char* args;
  uint8_t required;  // leading arguments that must be given
  char result;
  uint16_t pool;     // bytes added to the working pool per use
};

// The function a keyword names (any accepted short form), or nullptr.
const FunctionInfo* FindFunction(std::string_view upper_name);
const FunctionInfo* FunctionOf(Opcode op);

}  // namespace mw::index
