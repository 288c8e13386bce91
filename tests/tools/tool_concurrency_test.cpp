// Many writers: several processes append and rewrite records of one shared
// table through marrowick-db at the same time.  Every record must arrive
// whole, once, and the header must be right after the last close.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "tools/tool_fixture.h"

namespace mw::testing {
namespace {

constexpr int kWriters = 4;
constexpr int kAppendsEach = 500;

std::string Payload(int writer, int seq) {
  std::string p;
  while (p.size() < 40) p += "w" + std::to_string(writer) + "s" + std::to_string(seq) + "-";
  return p.substr(0, 40);
}

// One writer: appends its records and, now and then, marks one of the
// records already in the table.  Its last step is an append.
int Writer(const std::string& table, int writer) {
  for (int seq = 0; seq < kAppendsEach; ++seq) {
    ToolResult r = RunTool({"append", table, "writer=" + std::to_string(writer), "seq=" + std::to_string(seq),
                            "payload=" + Payload(writer, seq), "amt=" + std::to_string(writer * 1000 + seq) + ".25"});
    if (r.status != 0) {
      std::fprintf(stderr, "writer %d append %d: %s\n", writer, seq, r.err.c_str());
      return 1;
    }
    if (seq % 10 == 5) {
      // At least seq + 1 records exist: this writer's own.
      int recno = 1 + (seq * 37 + writer) % (seq + 1);
      r = RunTool({"replace", table, std::to_string(recno), "touched=" + std::to_string(writer)});
      if (r.status != 0) {
        std::fprintf(stderr, "writer %d replace %d: %s\n", writer, recno, r.err.c_str());
        return 1;
      }
    }
  }
  return 0;
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!line.empty() && line.back() == sep) parts.push_back("");
  return parts;
}

TEST_F(ToolTest, ManyWritersAppendAndRewriteOneSharedTable) {
  Ok({"create", Table(), "writer,N,2,0", "seq,N,5,0", "payload,C,40,0", "amt,N,12,2", "touched,C,1,0"});
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(Writer(Table(), w));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int ws = 0;
    ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  }

  const std::string bytes = ReadBytes(Table());
  const uint32_t header_length = Le16At(bytes, 8), record_length = Le16At(bytes, 10);
  const uint32_t total = kWriters * kAppendsEach;
  EXPECT_EQ(Le32At(bytes, 4), total) << "header count after the last close";
  EXPECT_EQ(bytes.size(), header_length + total * record_length + 1);
  EXPECT_EQ(bytes.back(), '\x1A');

  std::istringstream dump(Ok({"dump", Table(), "--all"}));
  std::string line;
  std::getline(dump, line);
  EXPECT_EQ(line, "deleted,writer,seq,payload,amt,touched");
  std::map<std::pair<int, int>, int> seen;
  int rows = 0, touched = 0;
  while (std::getline(dump, line)) {
    ++rows;
    std::vector<std::string> f = Split(line, ',');
    ASSERT_EQ(f.size(), 6u) << line;
    int writer = std::stoi(f[1]), seq = std::stoi(f[2]);
    EXPECT_EQ(f[0], "F") << line;
    EXPECT_TRUE(writer >= 0 && writer < kWriters && seq >= 0 && seq < kAppendsEach) << line;
    EXPECT_EQ(f[3], Payload(writer, seq)) << line;
    EXPECT_EQ(f[4], std::to_string(writer * 1000 + seq) + ".25") << line;
    EXPECT_TRUE(f[5].empty() || (f[5].size() == 1 && f[5][0] >= '0' && f[5][0] < '0' + kWriters)) << line;
    touched += !f[5].empty();
    ++seen[{writer, seq}];
  }
  EXPECT_EQ(rows, static_cast<int>(total));
  EXPECT_EQ(seen.size(), total) << "every record exactly once";
  EXPECT_GT(touched, 0);
}

}  // namespace
}  // namespace mw::testing
