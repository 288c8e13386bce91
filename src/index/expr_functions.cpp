/*
 * Maps the expression language's function keywords to their table entries, either by spelling or
 * by operation code. Both lookups scan kFunctions in order and return the first hit. The scanner
 * looks up each name that is neither a field nor a dotted word, and the parser checks argument and
 * result types against the entry it gets.
 */
#include "index/expr_functions.h"

namespace mw::index {
namespace {

// Names with min_length below their length accept the prefixes down to it
// (LOWE, RECN, SUBS, REPL, DELE, CMON, ...) and nothing shorter.
constexpr FunctionInfo kFunctions[] = {
    {"ABS", 3, Opcode::kAbs, "N", 1, 'N', 0},
    {"ASC", 3, Opcode::kAsc, "C", 1, 'N', 0},
    {"AT", 2, Opcode::kAt, "CC", 2, 'N', 0},
    {"CDOW", 4, Opcode::kCdow, "D", 1, 'C', 15},
    {"CHR", 3, Opcode::kChr, "N", 1, 'C', 2},
    {"CMONTH", 4, Opcode::kCmonth, "D", 1, 'C', 15},
    {"CTOD", 4, Opcode::kCtod, "C", 1, 'D', 0},
    {"DATE", 4, Opcode::kDate, "", 0, 'D', 0},
    {"DAY", 3, Opcode::kDay, "D", 1, 'N', 0},
    {"DELETED", 4, Opcode::kDeleted, "", 0, 'L', 0},
    {"DOW", 3, Opcode::kDow, "D", 1, 'N', 0},
    {"DTOC", 4, Opcode::kDtoc, "D", 1, 'C', 11},
    {"DTOS", 4, Opcode::kDtos, "D", 1, 'C', 9},
    {"IIF", 3, Opcode::kIif, "LCC", 3, 'C', 256},
    {"INT", 3, Opcode::kInt, "N", 1, 'N', 0},
    {"LEFT", 4, Opcode::kLeft, "CN", 2, 'C', 0},
    {"LEN", 3, Opcode::kLen, "C", 1, 'N', 0},
    {"LOWER", 4, Opcode::kLower, "C", 1, 'C', 0},
    {"LTRIM", 4, Opcode::kLtrim, "C", 1, 'C', 0},
    {"MAX", 3, Opcode::kMax, "XX", 2, 'X', 0},
    {"MIN", 3, Opcode::kMin, "XX", 2, 'X', 0},
    {"MOD", 3, Opcode::kMod, "NN", 2, 'N', 0},
    {"MONTH", 4, Opcode::kMonth, "D", 1, 'N', 0},
    {"RECNO", 4, Opcode::kRecno, "", 0, 'N', 0},
    {"REPLICATE", 4, Opcode::kReplicate, "CN", 2, 'C', 256},
    {"RIGHT", 4, Opcode::kRight, "CN", 2, 'C', 0},
    {"ROUND", 4, Opcode::kRound, "NN", 2, 'N', 0},
    {"RTRIM", 4, Opcode::kRtrim, "C", 1, 'C', 0},
    {"SOUNDEX", 4, Opcode::kSoundex, "C", 1, 'C', 15},
    {"SPACE", 4, Opcode::kSpace, "N", 1, 'C', 256},
    {"STR", 3, Opcode::kStr, "NNN", 1, 'C', 256},
    {"STUFF", 4, Opcode::kStuff, "CNNC", 4, 'C', 0},
    {"SUBSTR", 4, Opcode::kSubstr, "CNN", 3, 'C', 0},
    {"TRIM", 4, Opcode::kTrim, "C", 1, 'C', 0},
    {"UPPER", 4, Opcode::kUpper, "C", 1, 'C', 0},
    {"VAL", 3, Opcode::kVal, "C", 1, 'N', 0},
    {"YEAR", 4, Opcode::kYear, "D", 1, 'N', 0},
};

// True when name is a prefix of f.name that is no shorter than min_length. The compare is
// case-sensitive, so callers must pass upper case. For SUBSTR (min 4), SUBS and SUBSTR match, but
// SUB and SUBSTRING do not.
bool Accepts(const FunctionInfo& f, std::string_view name) {
  const std::string_view full(f.name);
  return name.size() >= f.min_length && name.size() <= full.size() && full.substr(0, name.size()) == name;
}

}  // namespace

// A name shorter than its entry's min_length, such as DAT for DATE, gives nullptr.
const FunctionInfo* FindFunction(std::string_view upper_name) {
  for (const FunctionInfo& f : kFunctions) {
    if (Accepts(f, upper_name)) return &f;
  }
  return nullptr;
}

// Reverse lookup by code; operator, push and field codes have no row here and give nullptr.
const FunctionInfo* FunctionOf(Opcode op) {
  for (const FunctionInfo& f : kFunctions) {
    if (f.op == op) return &f;
  }
  return nullptr;
}

}  // namespace mw::index
