// A command that stops on an engine error: it leaves no registration in the
// semaphore file for the next writer to wait on, its exit status does not
// read to a shell as a signal, and an import says how far it got.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tools/tool_fixture.h"

namespace mw::testing {
namespace {

class ToolStopTest : public ToolTest {
 protected:
  void SetUp() override {
    Ok({"create", Table(), "matter,C,50,0", "amt,N,10,2"});
    for (int i = 0; i < 40; ++i) Ok({"append", Table(), "matter=M" + std::to_string(i % 7), "amt=" + std::to_string(i)});
    Ok({"index", Table(), "MATTER,F,F,matter", "", "AMT,F,F,amt"});
    good_index_ = ReadBytes(dir_.File("t.MDX"));
  }
  std::string Semaphore() const { return dir_.File("t.@S@"); }
  // The first tag's header page, as a byte offset.
  size_t TagHeaderAt() const { return 512 * static_cast<size_t>(Le32At(good_index_, 512 + 32)); }
  static void SetLe32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }

  std::string good_index_;
};

struct Damage {
  const char* what;
  // Where in the index file a page number is replaced by one far beyond it.
  enum Place { kTagHeader, kRoot } place;
};

TEST_F(ToolStopTest, AFailedCommandLeavesNoRegistrationBehind) {
  const Damage damages[] = {{"tag header beyond the file", Damage::kTagHeader},
                            {"root page beyond the file", Damage::kRoot}};
  const std::vector<std::vector<std::string>> commands = {
      {"seek", Table(), "MATTER", "M3"},
      {"dump", Table(), "--order", "MATTER"},
      {"append", Table(), "matter=New", "amt=1"},
      {"replace", Table(), "3", "matter=Changed"},
      {"check", Table()},
      // The README's repair, in its order: the .@S@ files deleted, then
      // check and reindex; a reindex that fails must not leave a new entry.
      {"reindex", Table()},
  };
  for (const Damage& d : damages) {
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(std::string(d.what) + ": " + Joined(command));
      std::string damaged = good_index_;
      SetLe32(damaged, d.place == Damage::kTagHeader ? 512 + 32 : TagHeaderAt(), 0x00FFFFF0);
      WriteBytes(dir_.File("t.MDX"), damaged);
      ::unlink(Semaphore().c_str());

      const ToolResult r = Run(command);
      // An engine error keeps its text; 1 is the tool's own refusal.
      EXPECT_LT(r.status, 126) << r.err;
      if (r.status > 1) {
        EXPECT_NE(r.err.find("Error # "), std::string::npos) << r.err;
      }
      // Nobody is counted any more: the last one out deleted the file.
      struct stat st;
      EXPECT_NE(::stat(Semaphore().c_str(), &st), 0) << "left behind: " << ReadBytes(Semaphore()).size() << " bytes";
      if (::stat(Semaphore().c_str(), &st) == 0) {
        const std::string record = ReadBytes(Semaphore());
        ASSERT_GE(record.size(), 2u);
        ASSERT_EQ(record[1], 0) << "a reader or writer left registered would keep every writer waiting";
      }
      // The next writer (on the repaired index) goes ahead at once.
      WriteBytes(dir_.File("t.MDX"), good_index_);
      Ok({"append", Table(), "matter=Next", "amt=2"});
      // A command that wrote past the damaged index is caught up with.
      Ok({"reindex", Table()});
      good_index_ = ReadBytes(dir_.File("t.MDX"));
    }
  }
  EXPECT_EQ(Ok({"check", Table()}).substr(0, 6), "sound:");
}

TEST_F(ToolStopTest, EngineErrorsExitBelowTheSignalRange) {
  // An index whose tag header lies beyond the file: "Error # 222
  // (Corrupted index file)", the status of an index fault.
  std::string damaged = good_index_;
  SetLe32(damaged, 512 + 32, 0x00FFFFF0);
  WriteBytes(dir_.File("t.MDX"), damaged);
  const ToolResult r = Run({"dump", Table(), "--order", "MATTER"});
  EXPECT_EQ(r.status, 118) << r.err;
  EXPECT_NE(r.err.find("Error # 222 (Corrupted index file)"), std::string::npos) << r.err;
  WriteBytes(dir_.File("t.MDX"), good_index_);

  // A table that is not one: code 210, a table fault.
  WriteBytes(dir_.File("junk.dbf"), std::string(600, 'x'));
  const ToolResult junk = Run({"info", dir_.File("junk.dbf")});
  EXPECT_LT(junk.status, 126) << junk.err;
  EXPECT_GT(junk.status, 0) << junk.err;
  EXPECT_NE(junk.err.find("Error # "), std::string::npos) << junk.err;
}

TEST_F(ToolStopTest, AnImportStoppedByTheDiskSaysHowManyRowsWentIn) {
  Ok({"create", Table("plain.dbf"), "matter,C,50,0", "amt,N,10,2"});
  const uint64_t empty = ReadBytes(Table("plain.dbf")).size();
  std::string csv = "matter,amt\n";
  for (int i = 1; i <= 10; ++i) csv += "Row " + std::to_string(i) + "," + std::to_string(i) + "\n";
  const std::string input = dir_.File("rows.csv");
  WriteBytes(input, csv);
  // Room for a few records of 61 bytes, then the disk is full.
  const ToolResult r = RunningTool({"import", Table("plain.dbf"), input}, "/dev/null", empty + 61 * 4 + 30).Wait();
  EXPECT_EQ(r.status, 101) << r.err;
  EXPECT_NE(r.err.find("Error # 101"), std::string::npos) << r.err;
  const size_t at = r.err.find("import stopped at row ");
  ASSERT_NE(at, std::string::npos) << r.err;
  const int stopped = std::stoi(r.err.substr(at + 22));
  EXPECT_NE(r.err.find("; " + std::to_string(stopped - 1) + " of 10 rows had been appended before it"),
            std::string::npos)
      << r.err;
  EXPECT_GT(stopped, 1);
  // The rows it names are the rows the table holds.
  std::istringstream dump(Ok({"dump", Table("plain.dbf")}));
  std::string line;
  int rows = -1;
  while (std::getline(dump, line)) ++rows;
  EXPECT_EQ(rows, stopped - 1);
}

}  // namespace
}  // namespace mw::testing
