// Fuzzes the expression compiler and evaluator: the input's first byte
// picks the record, the date picture and the memo size, the rest is the
// expression text.  Compiles against a small table with every field type,
// evaluates, formats, disassembles and checks it.
#include <cstdint>
#include <string>

#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/recordcodec.h"
#include "fuzz_support.h"
#include "index/expr.h"

namespace {

using namespace mw;

const dbf::FieldDef& Def(const char* name) {
  return dbf::CurrentTable()->fields.at(static_cast<size_t>(dbf::FieldNo(name) - 1));
}

void Append(const char* matter, double amt, const char* date, bool active) {
  dbf::ClearRecord();
  uint8_t* buf = dbf::FieldBuffer();
  dbf::SetFieldText(Def("MATTER"), buf, matter);
  dbf::SetFieldText(Def("ETYPE"), buf, "Housing");
  dbf::SetFieldNumber(Def("AMT"), buf, amt);
  dbf::SetFieldNumber(Def("QTY"), buf, amt * 3);
  dbf::SetFieldNumber(Def("RATE"), buf, amt / 7);
  dbf::SetFieldText(Def("DATEMARRIE"), buf, date);
  dbf::SetFieldLogical(Def("ACTIVE"), buf, active);
  dbf::APPEND();
}

// Tables in memory: T (three records) in area 1, E (empty) in area 2.  The
// memo file is empty, so memos read as no text.
bool Setup() {
  fuzz::ResetEngine();
  const std::string base = "/mem";
  const std::vector<dbf::FieldSpec> fields = {
      {"MATTER", 'C', 50, 0}, {"ETYPE", 'C', 10, 0}, {"AMT", 'N', 12, 2},       {"QTY", 'N', 5, 0},
      {"RATE", 'F', 10, 4},   {"DATEMARRIE", 'D', 8, 0}, {"ACTIVE", 'L', 1, 0}, {"NOTES", 'M', 10, 0}};
  dbf::CreateDbf(base + "/t.dbf", fields);
  dbf::CreateDbf(base + "/e.dbf", fields);
  dbf::Select(2);
  dbf::USE(base + "/e.dbf EXCLUSIVE ALIAS E");
  dbf::Select(1);
  dbf::USE(base + "/t.dbf EXCLUSIVE ALIAS T");
  Append("Smith v. Smith", 1250.5, "02/28/2006", true);
  Append("", -0.25, "", false);
  Append("ABC", 1e9, "12/31/9999", true);
  return dbf::RecCount() == 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready || size == 0) return 0;
  const uint8_t control = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  dbf::ClearError();
  dbf::Select((control & 3) == 3 ? 2 : 1);
  if ((control & 3) != 3) dbf::GO((control & 3) + 1);
  dbf::SetDateFormat((control >> 2) % 10);
  dbf::CurrentDateSettings().century = (control & 0x40) != 0;
  index::SetMemoResultSize((control & 0x80) ? 3 : 256);

  if (index::CompiledExpr* e = index::AssignExpr(text)) {
    index::Evaluate(e);
    index::Evaluate(e);  // the pool and stack are reused
    (void)index::FormatExprResult(*e);
    (void)index::Disassemble(*e);
    index::ReleaseExpr(e);
  }
  (void)index::CheckExpr(text, (control & 1) != 0);
  return 0;
}
