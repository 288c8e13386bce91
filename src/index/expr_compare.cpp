// Relational operators.  Numbers and dates compare as doubles; strings
// byte-wise unsigned, a prefix being the smaller.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "index/expr_machine.h"

namespace mw::index {
namespace {

int Compare(const StrRef& a, const StrRef& b) {
  const size_t n = std::min(a.length, b.length);
  const int c = n == 0 ? 0 : std::memcmp(a.text, b.text, n);
  if (c != 0) return c;
  return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

// Pops both operands and leaves the comparison's outcome.
template <typename Test>
void Numbers(Machine& m, Test test) {
  const double b = m.PopNumber();
  const double a = m.PopNumber();
  m.PushLogical(test(a, b));
}

template <typename Test>
void Strings(Machine& m, Test test) {
  const StrRef b = m.PopString();
  const StrRef a = m.PopString();
  m.PushLogical(test(a, b));
}

bool Equal(double a, double b) { return a == b; }
bool NotEqual(double a, double b) { return a != b; }
bool Less(double a, double b) { return a < b; }
bool Greater(double a, double b) { return a > b; }
bool LessEq(double a, double b) { return a <= b; }
bool GreaterEq(double a, double b) { return a >= b; }

std::string_view View(const StrRef& s) { return std::string_view(s.text, s.length); }

}  // namespace

void OpEqNN(Machine& m, const ExprInstruction&) { Numbers(m, Equal); }
void OpEqDD(Machine& m, const ExprInstruction&) { Numbers(m, Equal); }
void OpNeNN(Machine& m, const ExprInstruction&) { Numbers(m, NotEqual); }
void OpNeDD(Machine& m, const ExprInstruction&) { Numbers(m, NotEqual); }
void OpLtNN(Machine& m, const ExprInstruction&) { Numbers(m, Less); }
void OpLtDD(Machine& m, const ExprInstruction&) { Numbers(m, Less); }
void OpGtNN(Machine& m, const ExprInstruction&) { Numbers(m, Greater); }
void OpGtDD(Machine& m, const ExprInstruction&) { Numbers(m, Greater); }
void OpLeNN(Machine& m, const ExprInstruction&) { Numbers(m, LessEq); }
void OpLeDD(Machine& m, const ExprInstruction&) { Numbers(m, LessEq); }
void OpGeNN(Machine& m, const ExprInstruction&) { Numbers(m, GreaterEq); }
void OpGeDD(Machine& m, const ExprInstruction&) { Numbers(m, GreaterEq); }

void OpEqLL(Machine& m, const ExprInstruction&) {
  const bool b = m.PopLogical();
  const bool a = m.PopLogical();
  m.PushLogical(a == b);
}
void OpNeLL(Machine& m, const ExprInstruction&) {
  const bool b = m.PopLogical();
  const bool a = m.PopLogical();
  m.PushLogical(a != b);
}

// 'ABC' = 'AB' is true: the left string begins with a non-empty right one.
void OpEqCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) {
    return b.length > 0 && b.length <= a.length && std::memcmp(a.text, b.text, b.length) == 0;
  });
}
void OpIdentCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) { return View(a) == View(b); });
}
// Not the negation of =: the whole strings differ.
void OpNeCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) { return View(a) != View(b); });
}
void OpInCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) {
    return a.length > 0 && View(b).find(View(a)) != std::string_view::npos;
  });
}
void OpLtCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) { return Compare(a, b) < 0; });
}
void OpGtCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) { return Compare(a, b) > 0; });
}
void OpLeCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) { return Compare(a, b) <= 0; });
}
void OpGeCC(Machine& m, const ExprInstruction&) {
  Strings(m, [](const StrRef& a, const StrRef& b) { return Compare(a, b) >= 0; });
}

}  // namespace mw::index
