// index, tags, seek, check, reindex and dump --order; writers through the
// tool keep the index exact.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tools/tool_fixture.h"

namespace mw::testing {
namespace {

class ToolIndexTest : public ToolTest {
 protected:
  void SetUp() override {
    Ok({"create", Table(), "matter,C,50,0", "etype,C,12,0", "amt,N,10,2", "note,M,10,0"});
    for (const char* m : {"Smith", "Adams", "smith", "Jones"}) {
      Ok({"append", Table(), std::string("matter=") + m, "etype=(a) Housing", "amt=5", "note=n"});
    }
  }
  std::string Bytes(const std::string& name) {
    std::ifstream in(dir_.File(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_.File(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
};

TEST_F(ToolIndexTest, BuildListSeekDumpCheckAndRebuild) {
  Ok({"index", Table(), "MYKEY,F,T,matter", "", "AMT,T,F,amt", "amt > 1", "RAW,F,F,recno()"});
  EXPECT_EQ(Ok({"tags", Table()}), "MYKEY,F,T,MATTER\n\nAMT,T,F,AMT\nAMT>1\nRAW,F,F,RECNO()\n\n");
  EXPECT_EQ(Ok({"seek", Table(), "MYKEY", "Smith", "--exact"}), "1\n");
  EXPECT_EQ(Ok({"seek", Table(), "MY", "smi"}), "3\n");
  ToolResult miss = Run({"seek", Table(), "MYKEY", "Smit", "--exact"});
  EXPECT_EQ(miss.status, 1);
  EXPECT_EQ(miss.out, "not found\n");
  EXPECT_EQ(Ok({"dump", Table(), "--order", "MYKEY"}),
            "matter,etype,amt,note\nAdams,(a) Housing,5.00,n\nJones,(a) Housing,5.00,n\nSmith,(a) Housing,5.00,n\n"
            "smith,(a) Housing,5.00,n\n");
  // Writes through the tool keep every tag exact.
  Ok({"append", Table(), "matter=Baker", "amt=9"});
  Ok({"replace", Table(), "2", "matter=Zed", "amt=2"});
  EXPECT_EQ(Ok({"seek", Table(), "AMT", "9"}), "5\n");
  EXPECT_EQ(Ok({"check", Table()}), "sound: 5 records, 3 tags\n");
  Ok({"reindex", Table()});
  EXPECT_EQ(Ok({"check", Table()}), "sound: 5 records, 3 tags\n");
  EXPECT_FALSE(std::ifstream(dir_.File("t.@S@")).good());
}

// FOR conditions whose words are separated by blanks alone keep their
// operators when the index is opened again.
TEST_F(ToolIndexTest, ForConditionsKeepTheirOperators) {
  const std::string t = Table("f.dbf");
  Ok({"create", t, "name,C,10,0", "amt,N,10,2", "flag,L,1,0"});
  Ok({"append", t, "name=big", "amt=200", "flag=T"});
  Ok({"append", t, "name=small", "amt=50", "flag=T"});
  Ok({"append", t, "name=off", "amt=300", "flag=F"});
  Ok({"append", t, "name=none", "amt=5", "flag=F"});
  Ok({"index", t, "BOTH,F,F,name", "amt > 100 .AND. flag", "NOTF,F,F,name", ".NOT. flag", "EITHER,F,F,name",
      "flag .OR. amt > 100"});
  EXPECT_EQ(Ok({"tags", t}),
            "BOTH,F,F,NAME\nAMT>100 .AND. FLAG\nNOTF,F,F,NAME\n.NOT. FLAG\nEITHER,F,F,NAME\nFLAG .OR. AMT>100\n");
  struct Case {
    const char* tag;
    const char* name;
    const char* found;  // record number, or nullptr when the FOR condition leaves it out
  };
  const Case cases[] = {
      {"BOTH", "big", "1"},    {"BOTH", "small", nullptr}, {"BOTH", "off", nullptr},
      {"NOTF", "off", "3"},    {"NOTF", "none", "4"},      {"NOTF", "big", nullptr},
      {"EITHER", "big", "1"},  {"EITHER", "small", "2"},   {"EITHER", "off", "3"},
      {"EITHER", "none", nullptr},
  };
  auto seek_all = [&] {
    for (const Case& c : cases) {
      ToolResult r = Run({"seek", t, c.tag, c.name, "--exact"});
      EXPECT_EQ(r.out, c.found ? std::string(c.found) + "\n" : "not found\n") << c.tag << " " << c.name << r.err;
    }
  };
  seek_all();
  EXPECT_EQ(Ok({"dump", t, "--order", "EITHER"}), "name,amt,flag\nbig,200.00,T\noff,300.00,F\nsmall,50.00,T\n");
  Ok({"reindex", t});
  seek_all();
  Ok({"append", t, "name=late", "amt=101", "flag=T"});
  EXPECT_EQ(Ok({"seek", t, "BOTH", "late", "--exact"}), "5\n");
  EXPECT_EQ(Ok({"check", t}), "sound: 5 records, 3 tags\n");
}

TEST_F(ToolIndexTest, CheckReportsEachFault) {
  Ok({"index", Table(), "MATTER,F,F,matter"});
  std::string dbf = Bytes("t.dbf");
  const size_t header = static_cast<uint8_t>(dbf[8]) | (static_cast<uint8_t>(dbf[9]) << 8);
  const size_t record = static_cast<uint8_t>(dbf[10]) | (static_cast<uint8_t>(dbf[11]) << 8);
  // Record 2's key changes behind the index's back, record 3's memo points
  // beyond the memo file, and half a record hangs at the end.
  dbf.replace(header + record + 1, 5, "Bxxxx");
  dbf.replace(header + 2 * record + 1 + 50 + 12 + 10, 10, "    999999");
  dbf += std::string(record / 2, ' ');
  Put("t.dbf", dbf);
  ToolResult r = Run({"check", Table()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("partial record"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("record 3 field NOTE: memo block 999999 lies beyond the memo file"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("record 2 has no entry with its key"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("faults found"), std::string::npos) << r.out;
}

TEST_F(ToolIndexTest, WritersAtOnceLeaveASoundIndex) {
  Ok({"index", Table(), "MATTER,F,F,matter", "", "AMT,F,F,amt"});
  constexpr int kWriters = 3;
  constexpr int kEach = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 0;
      for (int i = 0; i < kEach && code == 0; ++i) {
        ToolResult r = RunTool({"append", Table(), "matter=w" + std::to_string(w) + "-" + std::to_string(i % 9),
                                "amt=" + std::to_string(w * 100 + i)});
        if (r.status != 0) code = 1;
        if (i % 5 == 4 && RunTool({"replace", Table(), std::to_string(1 + i % 4), "amt=" + std::to_string(i)}).status)
          code = 2;
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string total = std::to_string(4 + kWriters * kEach);
  EXPECT_EQ(Ok({"check", Table()}), "sound: " + total + " records, 2 tags\n");
  std::istringstream dump(Ok({"dump", Table(), "--order", "MATTER"}));
  std::string line, previous;
  int lines = -1;
  while (std::getline(dump, line)) {
    if (++lines == 0) continue;
    const std::string matter = line.substr(0, line.find(','));
    EXPECT_LE(previous, matter);
    previous = matter;
  }
  EXPECT_EQ(std::to_string(lines), total);
}

}  // namespace
}  // namespace mw::testing
