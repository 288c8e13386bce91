// eval: key expressions compiled against a table and evaluated on a record.
#include "dbf/error.h"
#include "tools/tool_fixture.h"

namespace mw::testing {
namespace {

class EvalTest : public ToolTest {
 protected:
  void SetUp() override {
    Ok({"create", Table(), "etype,C,12,0", "expense,C,10,0", "amt,N,10,2", "paid,D,8,0", "ok,L,1,0"});
    Ok({"append", Table(), "etype=(a) Housing", "expense=Rent", "amt=1250.5", "paid=2024-03-01", "ok=T"});
    Ok({"append", Table(), "etype=(b) Café", "expense=Food"});
    Ok({"append", Table(), "etype=(c) Other"});
    Ok({"delete", Table(), "3"});
  }
};

TEST_F(EvalTest, PrintsTheTypeLetterAndTheValue) {
  struct Case {
    std::vector<std::string> args;  // after the table
    const char* out;
  };
  const Case cases[] = {
      {{"etype + expense"}, "C \"(a) Housing Rent      \"\n"},
      {{"etype + expense", "--recno", "2"}, "C \"(b) Café    Food      \"\n"},
      {{"TRIM(etype) + '/' + expense", "--recno", "2"}, "C \"(b) Café/Food      \"\n"},
      {{"recno()"}, "N 1\n"},
      {{"--recno", "3", "recno()"}, "N 3\n"},
      {{"deleted()", "--recno", "3"}, "L T\n"},
      {{"amt * 2"}, "N 2501\n"},
      {{"paid"}, "D 2024-03-01\n"},
      {{"DTOS(paid)"}, "C \"20240301\"\n"},
      {{"DTOS(paid)", "--recno", "2"}, "C \"        \"\n"},
      {{"paid", "--recno", "2"}, "D \n"},
      {{"ok .AND. amt > 1000"}, "L T\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"eval", Table()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Ok(args), c.out) << Joined(args);
  }
}

TEST_F(EvalTest, AnEmptyTableEvaluatesTheBlankRecord) {
  Ok({"create", Table("empty.dbf"), "etype,C,4,0", "amt,N,6,2"});
  EXPECT_EQ(Ok({"eval", Table("empty.dbf"), "etype + 'x'"}), "C \"    x\"\n");
  EXPECT_EQ(Ok({"eval", Table("empty.dbf"), "amt + 1"}), "N 1\n");
}

TEST_F(EvalTest, ErrorsPrintTheEngineTextAndExitWithItsCode) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"etype +"}, dbf::kStatusExpression, "Error # 351 (Undefined error)\nError in expression : Syntax error\n[etype +]"},
      {{"nosuch"}, dbf::kStatusExpression, "Error # 351"},
      {{"etype + amt"}, dbf::kStatusExpression, "Type mismatch"},
      {{"recno()", "--recno", "4"}, dbf::kStatusOtherEngine, "Error # 212 (Request beyond range)"},
      {{"recno()", "--recno", "0"}, 1, "bad record number"},
      {{"recno()", "--recno"}, 1, "usage: eval"},
      {{}, 1, "usage: eval"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"eval", Table()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << Joined(args) << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << Joined(args) << "\n" << r.err;
    EXPECT_EQ(r.out, "") << Joined(args);
  }
}

}  // namespace
}  // namespace mw::testing
