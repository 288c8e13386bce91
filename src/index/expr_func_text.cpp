// Character functions.  Results are built in the working pool, in the place
// of the first string argument when there is one.
#include <algorithm>
#include <cstring>

#include "index/expr_machine.h"
#include "index/expr_text.h"
#include "platform/codepage.h"

namespace mw::index {
namespace {

// A count argument limited to 0..max.
size_t Count(double v, size_t max) {
  const int64_t n = Whole(v);
  return n <= 0 ? 0 : static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(max)));
}

}  // namespace

void OpChr(Machine& m, const ExprInstruction&) {
  const char c = static_cast<char>(static_cast<uint64_t>(Whole(m.PopNumber())) & 0xFF);
  m.PushCopy(&c, c == '\0' ? 0 : 1);  // a zero byte ends the text at once
}

void OpSpace(Machine& m, const ExprInstruction&) {
  const size_t n = Count(m.PopNumber(), kMaxString);
  char* dst = m.Reserve(n);
  std::memset(dst, ' ', n);
  m.PushString(dst, n);
}

// Only whole copies of the text are not guaranteed: the result is cut at
// the longest character value.
void OpReplicate(Machine& m, const ExprInstruction&) {
  const size_t times = Count(m.PopNumber(), kMaxString);
  StrRef& s = m.Top().str;
  const size_t total = s.length == 0 ? 0 : std::min(s.length * times, kMaxString);
  m.cursor = s.text;
  m.Reserve(total);
  for (size_t i = s.length; i < total; ++i) s.text[i] = s.text[i - s.length];
  m.Resize(s, total);
}

void OpStr(Machine& m, const ExprInstruction& in) {
  int decimals = 0, width = 10;
  if (in.argc >= 3) decimals = static_cast<int>(Count(m.PopNumber(), kMaxString));
  if (in.argc >= 2) width = static_cast<int>(Count(m.PopNumber(), kMaxString));
  char text[kMaxString];
  const size_t n = FormatStr(m.PopNumber(), width, decimals, text);
  m.PushCopy(text, n);
}

void OpSoundex(Machine& m, const ExprInstruction&) {
  const StrRef s = m.PopString();
  char code[4];
  Soundex(s.text, s.length, code);
  m.PushCopy(code, strnlen(code, sizeof code));
}

void OpUpper(Machine& m, const ExprInstruction&) {
  StrRef& s = m.Top().str;
  for (uint32_t i = 0; i < s.length; ++i) s.text[i] = platform::AnsiUpper(s.text[i]);
}

void OpLower(Machine& m, const ExprInstruction&) {
  StrRef& s = m.Top().str;
  for (uint32_t i = 0; i < s.length; ++i) s.text[i] = platform::AnsiLower(s.text[i]);
}

void OpLtrim(Machine& m, const ExprInstruction&) {
  StrRef& s = m.Top().str;
  size_t b = 0;
  while (b < s.length && s.text[b] == ' ') ++b;
  std::memmove(s.text, s.text + b, s.length - b);
  m.Resize(s, s.length - b);
}

void OpRtrim(Machine& m, const ExprInstruction&) {
  StrRef& s = m.Top().str;
  size_t n = s.length;
  while (n > 0 && s.text[n - 1] == ' ') --n;
  m.Resize(s, n);
}

void OpTrim(Machine& m, const ExprInstruction& in) { OpRtrim(m, in); }

// A negative count takes nothing.
void OpLeft(Machine& m, const ExprInstruction&) {
  const size_t n = Count(m.PopNumber(), UINT32_MAX);
  StrRef& s = m.Top().str;
  m.Resize(s, std::min<size_t>(n, s.length));
}

// A count that is negative or not smaller than the length takes the whole
// text: RIGHT('ABC', -1) is ABC.
void OpRight(Machine& m, const ExprInstruction&) {
  const int64_t n = Whole(m.PopNumber());
  StrRef& s = m.Top().str;
  if (n < 0 || n >= static_cast<int64_t>(s.length)) return;
  std::memmove(s.text, s.text + (s.length - static_cast<size_t>(n)), static_cast<size_t>(n));
  m.Resize(s, static_cast<size_t>(n));
}

// A start below 1 counts as 1.
void OpSubstr(Machine& m, const ExprInstruction&) {
  const size_t count = Count(m.PopNumber(), UINT32_MAX);
  const int64_t start = std::max<int64_t>(Whole(m.PopNumber()), 1);
  StrRef& s = m.Top().str;
  const size_t from = static_cast<size_t>(std::min<int64_t>(start - 1, s.length));
  const size_t n = std::min(count, s.length - from);
  std::memmove(s.text, s.text + from, n);
  m.Resize(s, n);
}

// c1 with k characters removed at s and c2 put in their place.  The pool
// holds c1, its zero byte, then c2: rotate c2 in front of the removed part,
// then close the gap.
void OpStuff(Machine& m, const ExprInstruction&) {
  const StrRef c2 = m.PopString();
  const size_t removed_max = Count(m.PopNumber(), UINT32_MAX);
  const int64_t start = std::max<int64_t>(Whole(m.PopNumber()), 1);
  StrRef& c1 = m.Top().str;
  const size_t head = static_cast<size_t>(std::min<int64_t>(start - 1, c1.length));
  const size_t removed = std::min(removed_max, c1.length - head);
  const size_t tail = c1.length - head - removed;
  std::rotate(c1.text + head, c2.text, c2.text + c2.length);
  // Now: head, c2, removed, tail, zero byte.
  std::memmove(c1.text + head + c2.length, c1.text + head + c2.length + removed, tail);
  m.Resize(c1, head + c2.length + tail);
}

// Both branches are evaluated; the chosen one moves to the first's place.
void OpIif(Machine& m, const ExprInstruction&) {
  const StrRef c2 = m.PopString();
  const StrRef c1 = m.PopString();
  const bool which = m.PopLogical();
  if (which) {
    m.PushString(c1.text, c1.length);
  } else {
    std::memmove(c1.text, c2.text, c2.length);
    m.PushString(c1.text, c2.length);
  }
}

}  // namespace mw::index
