// A scratch directory and short ways to run marrowick-db on tables in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "tools/tool_runner.h"

namespace mw::testing {

class ToolTest : public ::testing::Test {
 protected:
  std::string Table(const std::string& name = "t.dbf") const { return dir_.File(name); }

  ToolResult Run(const std::vector<std::string>& args) { return RunTool(args); }
  // Runs and expects success; returns stdout.
  std::string Ok(const std::vector<std::string>& args) {
    ToolResult r = RunTool(args);
    EXPECT_EQ(r.status, 0) << Joined(args) << "\nstderr: " << r.err;
    return r.out;
  }
  static std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += a + " ";
    return s;
  }
  static uint32_t Le32At(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8) |
           (static_cast<uint8_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
  }
  static uint16_t Le16At(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
  }

  TempDir dir_;
};

}  // namespace mw::testing
