// Numeric and date functions.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "index/expr_date.h"
#include "index/expr_machine.h"
#include "index/expr_text.h"
#include "platform/env.h"

namespace mw::index {
namespace {

// ROUND cuts frac(n) to d places; the power of ten is applied by repeated
// multiplication and division, as stored keys were always made.
double Cut(double n, int64_t d) {
  const double whole = std::trunc(n);
  if (d <= 0 || !std::isfinite(n)) return whole;
  if (d > 300) d = 300;  // beyond that the scaled fraction overflows
  double f = n - whole;
  for (int64_t i = 0; i < d; ++i) f *= 10;
  f = std::trunc(f);
  for (int64_t i = 0; i < d; ++i) f /= 10;
  return whole + f;
}

// DAY, MONTH, YEAR: 0 for the blank date.
void DatePart(Machine& m, int Ymd::*part) {
  Ymd date;
  Cell& top = m.Top();
  top.number = YmdFromJulian(top.number, &date) ? date.*part : 0;
  top.type = 'N';
}

}  // namespace

void OpAbs(Machine& m, const ExprInstruction&) { m.Top().number = std::fabs(m.Top().number); }
void OpInt(Machine& m, const ExprInstruction&) { m.Top().number = std::trunc(m.Top().number); }

// The remainder's sign follows the dividend; a divisor that truncates to 0
// leaves the dividend.
void OpMod(Machine& m, const ExprInstruction&) {
  const int64_t b = Whole(m.PopNumber());
  const int64_t a = Whole(m.Top().number);
  m.Top().number = static_cast<double>(b == 0 ? a : b == -1 ? 0 : a % b);
}

void OpRound(Machine& m, const ExprInstruction&) {
  const int64_t d = Whole(m.PopNumber());
  m.Top().number = Cut(m.Top().number, d);
}

// On equal values the second argument.
void OpMax(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  if (!(m.Top().number > b)) m.Top().number = b;
}
void OpMin(Machine& m, const ExprInstruction&) {
  const double b = m.PopNumber();
  if (!(m.Top().number < b)) m.Top().number = b;
}

void OpVal(Machine& m, const ExprInstruction&) {
  StrRef s = m.PopString();
  size_t n = s.length;
  while (n > 0 && s.text[n - 1] == ' ') --n;
  m.PushNumber(ParseVal(s.text, n));
}

void OpLen(Machine& m, const ExprInstruction&) { m.PushNumber(m.PopString().length); }

void OpAsc(Machine& m, const ExprInstruction&) {
  const StrRef s = m.PopString();
  m.PushNumber(s.length > 0 ? static_cast<unsigned char>(s.text[0]) : 0);
}

void OpAt(Machine& m, const ExprInstruction&) {
  const StrRef hay = m.PopString();
  const StrRef needle = m.PopString();
  size_t at = std::string_view::npos;
  if (needle.length > 0) at = std::string_view(hay.text, hay.length).find(std::string_view(needle.text, needle.length));
  m.PushNumber(at == std::string_view::npos ? 0.0 : static_cast<double>(at + 1));
}

void OpDate(Machine& m, const ExprInstruction&) {
  const platform::CalendarDate today = platform::CurrentEnv()->Today();
  m.PushNumber(JulianFromYmd(today.year, today.month, today.day), 'D');
}

void OpDay(Machine& m, const ExprInstruction&) { DatePart(m, &Ymd::day); }
void OpMonth(Machine& m, const ExprInstruction&) { DatePart(m, &Ymd::month); }
void OpYear(Machine& m, const ExprInstruction&) { DatePart(m, &Ymd::year); }

// 1 Sunday .. 7 Saturday; day number 0 was a Monday.
void OpDow(Machine& m, const ExprInstruction&) {
  Ymd date;
  const double j = m.Top().number;
  m.Top().number = YmdFromJulian(j, &date) ? static_cast<double>((static_cast<int64_t>(j) + 1) % 7 + 1) : 0.0;
  m.Top().type = 'N';
}

void OpCtod(Machine& m, const ExprInstruction&) {
  const StrRef s = m.PopString();
  m.PushNumber(JulianFromDateText(std::string_view(s.text, s.length < 10 ? s.length : 10)), 'D');
}

void OpDtos(Machine& m, const ExprInstruction&) {
  char text[8];
  StoredFromJulian(m.PopNumber(), text);
  m.PushCopy(text, sizeof text);
}

void OpDtoc(Machine& m, const ExprInstruction&) {
  char text[10];
  const size_t n = DtocText(m.PopNumber(), text);
  m.PushCopy(text, n);
}

void OpCdow(Machine& m, const ExprInstruction&) {
  char text[15];
  const size_t n = DayNameText(m.PopNumber(), text);
  m.PushCopy(text, n);
}

void OpCmonth(Machine& m, const ExprInstruction&) {
  char text[15];
  const size_t n = MonthNameText(m.PopNumber(), text);
  m.PushCopy(text, n);
}

}  // namespace mw::index
