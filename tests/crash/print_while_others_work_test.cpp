// Printing on one workstation while others work on the same data directory:
// another workstation has the expenses open and is itself printing (its
// temporary expense order open, as while its preview shows).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "crash/crash_support.h"
#include "platform/env.h"
#include "platform/temp_dir.h"
#include "tools/tool_runner.h"

namespace mw::testing {
namespace {

TEST(PrintWhileOthersWorkTest, TwoWorkstationsPrintAtOnce) {
  TempDir dir;
  const std::string data = dir.File("data");
  ASSERT_EQ(Child({BinPath("mw-workload"), "gen", data, "2", "--quiet"}, "/dev/null", dir.File("gen.err")).Wait(), 0);
  const ToolResult general = RunTool({"dump", data + "/General.dbf", "--json"});
  ASSERT_EQ(general.status, 0);
  const std::string matter = ParseJsonLine(Lines(general.out).at(0)).at("matter");

  // The other workstation: its expenses table open shared, and the file
  // its own print orders the expenses by.
  platform::Env* env = platform::CurrentEnv();
  std::unique_ptr<platform::File> expenses, order;
  ASSERT_EQ(env->OpenFile(data + "/Expenses.dbf", platform::Access::kReadWrite, platform::Share::kDenyNone,
                          platform::Disposition::kOpenExisting, &expenses),
            0);
  ASSERT_EQ(env->OpenFile(data + "/Temp.MDX", platform::Access::kReadWrite, platform::Share::kDenyNone,
                          platform::Disposition::kOpenAlways, &order),
            0);

  const std::string pdf = dir.File("statement.pdf");
  const int status = Child({BinPath("marrowick"), "--config", data + "/qmk.ini", "--print-pdf", pdf, "--matter", matter},
                           dir.File("print.out"), dir.File("print.err"))
                         .Wait();
  EXPECT_EQ(status, 0) << ReadBytes(dir.File("print.err"));
  EXPECT_GT(ReadBytes(pdf).size(), 1000u);
  // The other workstation's file is left alone.
  EXPECT_TRUE(env->FileExists(data + "/Temp.MDX"));
}

// Without a usable temporary directory the print's order goes to a
// directory of its own in the data directory: it meets neither the other
// workstation's file nor a fixed name, and nothing is left behind.
TEST(PrintWhileOthersWorkTest, APrintWithoutATemporaryDirectoryLeavesNothingInTheDataDirectory) {
  TempDir dir;
  const std::string data = dir.File("data");
  ASSERT_EQ(Child({BinPath("mw-workload"), "gen", data, "2", "--quiet"}, "/dev/null", dir.File("gen.err")).Wait(), 0);
  const ToolResult general = RunTool({"dump", data + "/General.dbf", "--json"});
  ASSERT_EQ(general.status, 0);
  const std::string matter = ParseJsonLine(Lines(general.out).at(0)).at("matter");
  platform::Env* env = platform::CurrentEnv();
  std::unique_ptr<platform::File> order;
  ASSERT_EQ(env->OpenFile(data + "/Temp.MDX", platform::Access::kReadWrite, platform::Share::kDenyNone,
                          platform::Disposition::kOpenAlways, &order),
            0);
  const auto listing = [&data] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(data)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();

  const std::string pdf = dir.File("statement.pdf");
  const int status = Child({BinPath("marrowick"), "--config", data + "/qmk.ini", "--print-pdf", pdf, "--matter", matter},
                           dir.File("print.out"), dir.File("print.err"), dir.File("no-such-directory"))
                         .Wait();
  EXPECT_EQ(status, 0) << ReadBytes(dir.File("print.err"));
  EXPECT_GT(ReadBytes(pdf).size(), 1000u);
  EXPECT_EQ(listing(), before);
}

}  // namespace
}  // namespace mw::testing
