// Damaged table and memo files that once made the engine read or write
// outside its buffers.  Each must open and be read, written and closed
// within bounds, or be refused with an error; the sanitizer build proves
// the bounds.
#include <filesystem>

#include "engine_fixture.h"

namespace mw::testing {
namespace {

class FuzzRegressTest : public EngineTest {
 protected:
  // The bytes of a new table made from the fields, for a test to damage.
  std::string Made(const std::vector<dbf::FieldSpec>& fields) {
    EXPECT_TRUE(dbf::CreateDbf(Path("t.dbf"), fields));
    return ReadBytes(Path("t.dbf"));
  }
  static void Put16(std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  }
};

// A field of length 0 leaves no room in the record for what is stored in
// it: the table is refused before anything is read or written through it.
TEST_F(FuzzRegressTest, LogicalFieldWithoutWidthIsRefused) {
  dbf::QuietErrors quiet;  // failures are recorded, not raised
  std::string b = Made({{"OK", 'L', 1, 0}});
  b[32 + 16] = 0;  // the field's length
  Put16(b, 10, 1);  // record length: the deletion byte alone
  b[4] = 1;        // one record
  b.back() = ' ';
  b += '\x1A';
  WriteBytes(Path("t.dbf"), b);

  EXPECT_FALSE(dbf::USE(Path("t.dbf") + " EXCLUSIVE"));
  EXPECT_EQ(dbf::ErrorCode(), 210);
  EXPECT_NE(dbf::LastMessage().find("(Field OK has length 0)"), std::string::npos) << dbf::LastMessage();
  EXPECT_EQ(dbf::CurrentTable(), nullptr);
  EXPECT_EQ(ReadBytes(Path("t.dbf")), b);
}

// A header that claims 4294967295 records claims records the file does not
// hold: refused at open, so that no append wraps to record 0 far beyond the
// file.
TEST_F(FuzzRegressTest, TableClaimingMoreRecordsThanItHoldsIsRefused) {
  dbf::QuietErrors quiet;  // failures are recorded, not raised
  std::string b = Made({{"NAME", 'C', 4, 0}});
  for (size_t i = 4; i < 8; ++i) b[i] = '\xFF';
  WriteBytes(Path("t.dbf"), b);

  EXPECT_FALSE(dbf::USE(Path("t.dbf") + " EXCLUSIVE"));
  EXPECT_EQ(dbf::ErrorCode(), 210);
  EXPECT_EQ(dbf::CurrentTable(), nullptr);
  EXPECT_EQ(std::filesystem::file_size(Path("t.dbf")), b.size());
}

}  // namespace
}  // namespace mw::testing
