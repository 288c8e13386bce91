// eval: a key expression compiled against a table and evaluated on one of
// its records.
#include <cstdio>
#include <string>

#include "args.h"
#include "commands.h"
#include "dbf/error.h"
#include "index/expr.h"
#include "platform/codepage.h"
#include "table_dataset.h"

namespace mw::tool {
namespace {

constexpr char kUsage[] = "usage: eval TABLE EXPR [--recno N]";

struct EvalOptions {
  std::string table;
  std::string expression;
  int64_t recno = 0;  // 0: the first record
};

EvalOptions ParseEvalArgs(const Args& args) {
  EvalOptions o;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--recno") {
      if (i + 1 == args.size()) throw ToolError(kUsage);
      o.recno = ParseRecno(args[++i]);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) throw ToolError(kUsage);
  o.table = positional[0];
  o.expression = positional[1];
  return o;
}

}  // namespace

int CmdEval(const Args& args) {
  const EvalOptions o = ParseEvalArgs(args);
  bool exact = true;
  const std::string text = platform::Utf8ToAnsi(o.expression, &exact);
  if (!exact) throw ToolError("the expression holds a character that Windows-1252 cannot store");
  TableDataset table(o.table, true);
  // Without records the fields read as blank: the expression is evaluated
  // on the blank record.
  if (o.recno != 0) {
    table.GoTo(o.recno);
  } else if (table.ds().RecordCount() > 0) {
    table.GoTo(1);
  }
  table.ds().SelectArea("eval");
  dbf::ClearError();
  index::ExprPtr expr(index::AssignExpr(text));
  if (!expr) throw ToolError(dbf::ErrorCode() != 0 ? dbf::FetchErrorText() : "the expression cannot be compiled");
  index::Evaluate(expr.get());
  const std::string line = index::FormatExprResult(*expr) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

}  // namespace mw::tool
