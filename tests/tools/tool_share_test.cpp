// Someone else who may write to the data directory plants a link or a
// special file where the engine creates one of its own: it is refused with
// an error naming it, and nothing is written through it.
#include <sys/stat.h>
#include <unistd.h>

#include "tools/tool_fixture.h"

namespace mw::testing {
namespace {

class ToolShareTest : public ToolTest {
 protected:
  void SetUp() override {
    Ok({"create", Table(), "matter,C,50,0", "amt,N,10,2"});
    Ok({"append", Table(), "matter=Smith", "amt=5"});
    Ok({"index", Table(), "MATTER,F,F,matter"});
  }
  bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }
};

TEST_F(ToolShareTest, APlantedSemaphoreFileIsRefusedAndNothingWrittenThroughIt) {
  const std::string semaphore = dir_.File("t.@S@");
  const std::string victim = dir_.File("victim.txt");
  const std::string nowhere = dir_.File("made-through-link");
  const std::string victim_text = "someone's own file, written today\n";
  struct Case {
    const char* what;
    enum Kind { kLinkToFile, kDanglingLink, kFifo } kind;
  };
  const Case cases[] = {{"a link to another file", Case::kLinkToFile},
                        {"a link to a name that does not exist", Case::kDanglingLink},
                        {"a FIFO", Case::kFifo}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(victim, victim_text);
    ::unlink(semaphore.c_str());
    int made = 0;
    switch (c.kind) {
      case Case::kLinkToFile: made = ::symlink(victim.c_str(), semaphore.c_str()); break;
      case Case::kDanglingLink: made = ::symlink(nowhere.c_str(), semaphore.c_str()); break;
      case Case::kFifo: made = ::mkfifo(semaphore.c_str(), 0600); break;
    }
    ASSERT_EQ(made, 0);

    const ToolResult r = Run({"append", Table(), "matter=Jones", "amt=1"});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("Error # 5 (File access denied)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(semaphore + " is a symbolic link or not a plain file"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(victim), victim_text);
    EXPECT_FALSE(Exists(nowhere));
    // What was planted stays for the administrator to look at.
    EXPECT_TRUE(Exists(semaphore));
    EXPECT_EQ(IsLink(semaphore), c.kind != Case::kFifo);
  }
  ::unlink(semaphore.c_str());
  EXPECT_EQ(Ok({"dump", Table()}), "matter,amt\nSmith,5.00\n");
}

TEST_F(ToolShareTest, ATableIsNotCreatedThroughALink) {
  const std::string nowhere = dir_.File("made-through-link.dbf");
  const std::string link = dir_.File("new.dbf");
  ASSERT_EQ(::symlink(nowhere.c_str(), link.c_str()), 0);
  const ToolResult r = Run({"create", link, "matter,C,10,0"});
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_LT(r.status, 126) << r.err;
  EXPECT_FALSE(Exists(nowhere));
  EXPECT_TRUE(IsLink(link));
}

}  // namespace
}  // namespace mw::testing
