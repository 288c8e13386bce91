// Key expressions: dBASE-style expressions over the fields of open tables,
// compiled once (AssignExpr) and evaluated against the current record any
// number of times (Evaluate) without allocating.
//
//   CompiledExpr* e = AssignExpr("etype + expense");   // nullptr on error
//   const char* key = static_cast<const char*>(Evaluate(e));
//   ReleaseExpr(e);
//
// A field without an alias is read from the work area current at
// evaluation, ALIAS->FIELD from the aliased one; a reference whose work area
// no longer holds the field it was compiled for reads as blank, and so does
// every field of a table without records.
//
// Failures go through the engine's error state (dbf/error.h): 351 syntax or
// type error, 217 no memory, 354 working pool overflow, 358 division by
// zero (the quotient becomes 1e250 and evaluation goes on).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/expr_program.h"

namespace mw::index {

inline constexpr double kBlankDate = 1e100;

struct CompiledExpr {
  std::string source;     // the text as the caller passed it
  char type = 'N';        // C, N, D, L or M
  uint16_t length = 0;    // see ResultLength in the parser
  uint8_t decimals = 0;   // numeric results only
  const void* result = nullptr;  // the value of the last evaluation

  ExprProgram program;
  std::unique_ptr<Cell[]> stack;  // program.stack_depth cells
  uint16_t pool_size = 0;
  std::unique_ptr<char[]> pool;   // pool_size bytes (at least one)
  char* cursor = nullptr;         // next free pool byte while evaluating

  double number = 0;     // N and D results live here
  int32_t logical = 0;   // L results

  // Typed views of the last result.
  const char* Text() const { return pool.get(); }
  double Number() const { return number; }
  bool Logical() const { return logical != 0; }
};

// Compiles text against the current work area.  On failure the error is
// reported and nothing is returned.
CompiledExpr* AssignExpr(const std::string& text);
// Runs the program over the current record.  Returns the result: a zero-
// terminated string for C and M, a double for N and D, an int32 for L.
const void* Evaluate(CompiledExpr* expr);
// Frees everything; nullptr is ignored.
void ReleaseExpr(CompiledExpr* expr);

struct ExprDeleter {
  void operator()(CompiledExpr* e) const { ReleaseExpr(e); }
};
using ExprPtr = std::unique_ptr<CompiledExpr, ExprDeleter>;

// Compiles and discards, collecting errors silently.  0 when usable; 359
// empty text; 360 key longer than 220; 361 key of type M or L; 362
// condition not of type L; else the code the compilation failed with.
int CheckExpr(const std::string& text, bool is_key);

// The expression the index engine computes keys with.
void SetCurrentExpr(CompiledExpr* expr);
CompiledExpr* CurrentExpr();
const void* EvaluateCurrent();

// Pool size of a memo expression (256 unless set).
uint16_t SetMemoResultSize(uint16_t size);  // returns the previous size
uint16_t MemoResultSize();

// Installs compile, release and evaluate into the table engine, so that
// filters by expression work.  Called once at start-up.
void InstallExpressionHooks();

// The result of the last evaluation as the command-line tool prints it:
// the type letter, a blank and the value; C and M in double quotes with
// every blank kept (UTF-8), N as a plain decimal number, D as YYYY-MM-DD
// or nothing when blank, L as T or F.
std::string FormatExprResult(const CompiledExpr& expr);

// A listing of the compiled program, for tests and debugging.
std::string Disassemble(const CompiledExpr& expr);

}  // namespace mw::index
