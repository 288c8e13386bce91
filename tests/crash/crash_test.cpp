// Writers killed at random moments: what they leave must open, hold whole
// records only, keep every write they finished, and be repaired by the
// tool's check and reindex.  Real processes on one directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "crash/crash_support.h"
#include "crash_writer.h"
#include "dbf/error.h"
#include "platform/temp_dir.h"
#include "tools/tool_runner.h"

namespace mw::testing {
namespace {

const char* const kTables[] = {"General", "Family", "Expenses"};

struct Expect {
  char table;
  std::string key;
  int version;
};

// The fields a crash writer derives from a record's key and version.
struct Versioned {
  std::string key;
  int version = -1;
  bool whole = false;
};

int VersionOf(const std::string& text, const std::string& prefix) {
  if (text.rfind(prefix + " v", 0) != 0) return -1;
  return std::atoi(text.c_str() + prefix.size() + 2);
}

Versioned Decode(char table, const std::map<std::string, std::string>& r) {
  Versioned v;
  if (table == 'G') {
    v.key = r.at("matter");
    v.version = std::atoi(r.at("indexnum").c_str() + 1);
    v.whole = r.at("county") == v.key + " v" + std::to_string(v.version) &&
              r.at("plainfiff") == workload::CrashStamp(v.key, v.version, 'p') &&
              r.at("defendant") == workload::CrashStamp(v.key, v.version, 'd');
  } else if (table == 'F') {
    v.key = r.at("matter");
    v.version = std::atoi(r.at("resid").c_str() + 1);
    v.whole = r.at("husbaddr") == workload::CrashStamp(v.key, v.version, 'h') &&
              r.at("wifaddr") == workload::CrashStamp(v.key, v.version, 'w');
  } else {
    const std::string& e = r.at("expense");
    v.key = e.substr(0, e.rfind(" v"));
    v.version = VersionOf(e, v.key);
    v.whole = r.at("setype") == "v" + std::to_string(v.version) && std::atof(r.at("amt").c_str()) == v.version;
  }
  return v;
}

// Whether the file came to hold a whole line (a writer's first finished
// write) before the limit, or the writer ended first (its exit status
// tells why).
bool FirstLineWithin(const std::string& path, Child& writer, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (ReadBytes(path).find('\n') == std::string::npos) {
    if (!writer.Running()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(Workload({"gen", dir_.path(), "0", "--quiet"}), 0);
  }

  std::string Table(const std::string& name) const { return dir_.File(name + ".dbf"); }

  int Workload(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::vector<std::string> argv = {BinPath("mw-workload")};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string err_path = dir_.File("workload.err");
    ::unlink(err_path.c_str());
    const int status = Child(argv, "/dev/null", err_path).Wait();
    if (err != nullptr) *err = ReadBytes(err_path);
    return status;
  }

  // Every record is whole and of a version some writer wrote; every write
  // a writer reported finished is there, at that version or a later one.
  void VerifyTables(const std::vector<Expect>& finished) {
    for (const char* name : kTables) {
      SCOPED_TRACE(name);
      const char table = name[0];
      const TableShape shape = ReadShape(Table(name));
      // Only whole records count; the byte after them is the end marker.
      EXPECT_LE(shape.rest, 1u);
      if (shape.rest == 1) {
        EXPECT_EQ(shape.last_byte, 0x1A);
      }
      EXPECT_LE(shape.header_count, shape.whole_records);
      const ToolResult info = RunTool({"info", Table(name)});
      ASSERT_EQ(info.status, 0) << info.err;
      EXPECT_NE(info.out.find("Records:           " + std::to_string(shape.whole_records) + "\n"), std::string::npos)
          << info.out;
      const ToolResult dump = RunTool({"dump", Table(name), "--all", "--json"});
      ASSERT_EQ(dump.status, 0) << dump.err;
      const std::vector<std::string> lines = Lines(dump.out);
      EXPECT_EQ(lines.size(), shape.whole_records);
      std::map<std::string, int> stored;
      for (const std::string& line : lines) {
        const Versioned v = Decode(table, ParseJsonLine(line));
        EXPECT_TRUE(v.whole) << "torn record: " << line.substr(0, 300);
        EXPECT_TRUE(stored.emplace(v.key, v.version).second) << "two records of " << v.key;
      }
      for (const Expect& e : finished) {
        if (e.table != table) continue;
        auto at = stored.find(e.key);
        ASSERT_NE(at, stored.end()) << "lost: " << e.key;
        EXPECT_GE(at->second, e.version) << "lost rewrite of " << e.key;
      }
    }
  }

  // What the README tells the office: with nobody in the program, delete
  // the semaphore files, check every table and reindex what check faults.
  void RepairAsTheOfficeWould() {
    for (const char* name : kTables) {
      SCOPED_TRACE(name);
      ::unlink(dir_.File(std::string(name) + ".@S@").c_str());
      ToolResult check = RunTool({"check", Table(name)});
      if (check.status != 0) {
        ASSERT_EQ(check.status, 1) << check.out << check.err;
        ASSERT_EQ(RunTool({"reindex", Table(name)}).status, 0);
        check = RunTool({"check", Table(name)});
      }
      EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
  }

  std::vector<Expect> ReadLog(const std::string& path) {
    std::vector<Expect> out;
    std::istringstream in(ReadBytes(path));
    std::string line;
    while (std::getline(in, line)) {
      // "G crash 1-3 4 17": table, key (two words), version, record number.
      std::istringstream words(line);
      Expect e;
      std::string kind, number;
      long long recno = 0;
      if (words >> e.table >> kind >> number >> e.version >> recno) {
        e.key = kind + " " + number;
        out.push_back(e);
      }
    }
    return out;
  }

  TempDir dir_;
};

TEST_F(CrashTest, KilledWritersLeaveWholeRecordsThatCheckAndReindexRepair) {
  const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<Expect> finished;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Child>> writers;
    std::vector<std::string> logs;
    std::vector<std::string> errs;
    for (int w = 0; w < 3; ++w) {
      const std::string id = std::to_string(round * 10 + w + 1);
      logs.push_back(dir_.File("writer" + id + ".log"));
      errs.push_back(dir_.File("writer" + id + ".err"));
      writers.push_back(std::make_unique<Child>(
          std::vector<std::string>{BinPath("mw-workload"), "crash-writer", dir_.path(), id, std::to_string(rng())},
          logs.back(), errs.back()));
    }
    // Every writer is at work before any dies: on a busy machine a fixed
    // wait could end before a writer had started, and the round would kill
    // nothing in the middle of a write.
    for (size_t w = 0; w < writers.size(); ++w) {
      EXPECT_TRUE(FirstLineWithin(logs[w], *writers[w], std::chrono::seconds(60))) << logs[w];
    }
    // Each writer dies at its own moment, in the middle of whatever it does.
    for (auto& w : writers) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 700)(rng)));
      w->Kill();
    }
    for (size_t w = 0; w < writers.size(); ++w) {
      const int status = writers[w]->Wait();
      if (status != 128 + 9) {
        // On a busy machine a writer may be kept from the index's anchor
        // lock longer than the engine waits (about a second); it then stops
        // with that error before it is killed.  A refusal, not damage: what
        // it finished must be there all the same.
        const std::string err = ReadBytes(errs[w]);
        EXPECT_TRUE(status < 128 && err.find("Could not lock index for writing anchor node") != std::string::npos)
            << "status " << status << "\n" << err;
      }
      for (const Expect& e : ReadLog(logs[w])) finished.push_back(e);
    }
    VerifyTables(finished);
    RepairAsTheOfficeWould();
    VerifyTables(finished);
  }
  // The repaired directory takes new work as before.
  std::string err;
  EXPECT_EQ(Workload({"crash-writer", dir_.path(), "99", "5", "200"}, &err), 0) << err;
  for (const char* name : kTables) EXPECT_EQ(RunTool({"check", Table(name)}).status, 0) << name;
}

// An index build killed halfway (a rebuild, or the program building a
// missing index when it opens a table) leaves an index file that may not
// even open; the README's steps bring the table back all the same.
TEST(KilledIndexBuildTest, RepairedAsTheReadmeSays) {
  TempDir dir;
  ASSERT_EQ(Child({BinPath("mw-workload"), "gen", dir.path(), "300", "--quiet"}, "/dev/null", "/dev/null").Wait(), 0);
  const std::string table = dir.File("Expenses.dbf");
  const std::string index = dir.File("Expenses.MDX");
  const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Child build({BinPath("marrowick-db"), "reindex", table}, "/dev/null", "/dev/null", dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(rng)));
    build.Kill();
    build.Wait();
    ::unlink(dir.File("Expenses.@S@").c_str());
    if (RunTool({"check", table}).status != 0) {
      const ToolResult reindex = RunTool({"reindex", table});
      if (reindex.status != 0) {
        // Unreadable or gone: without it the program builds the index at
        // the next open of the table.
        const bool unreadable = reindex.err.find("Corrupted index file") != std::string::npos;
        EXPECT_TRUE(unreadable || reindex.err.find("File not found") != std::string::npos) << reindex.err;
        if (unreadable) {
          EXPECT_EQ(::unlink(index.c_str()), 0);
        }
        // Enough operations that the writer opens the expenses.
        ASSERT_EQ(Child({BinPath("mw-workload"), "crash-writer", dir.path(), "1", "1", "40"}, "/dev/null", "/dev/null")
                      .Wait(),
                  0);
      }
    }
    const ToolResult check = RunTool({"check", table});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_GE(Lines(RunTool({"dump", table, "--json"}).out).size(), 300u * 106);
  }
}

void WriteSemaphore(const std::string& path, uint8_t users, uint8_t readers, uint16_t counter) {
  const char record[4] = {static_cast<char>(users), static_cast<char>(readers), static_cast<char>(counter & 0xFF),
                          static_cast<char>(counter >> 8)};
  WriteBytes(path, std::string(record, 4));
}

TEST_F(CrashTest, ReaderRegistrationLeftByAKilledProcessMakesWritersWaitThenReport) {
  ASSERT_EQ(Workload({"crash-writer", dir_.path(), "1", "1", "10"}), 0);
  const std::string semaphore = dir_.File("General.@S@");
  const TableShape before = ReadShape(Table("General"));
  // As a process killed inside a read leaves it, dated today.  (The halt
  // text is cut at 255 characters, which leaves out the message's last
  // lines with the cure; the README gives them.)
  WriteSemaphore(semaphore, 1, 1, 7);
  std::string err;
  const auto start = std::chrono::steady_clock::now();
  const int status = Workload({"--semaphore-wait", "2", "crash-writer", dir_.path(), "2", "1", "1"}, &err);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, dbf::kStatusSharing);
  EXPECT_GE(waited, 2.0);
  EXPECT_NE(err.find("2 second timeout, cannot read: "), std::string::npos) << err;
  EXPECT_NE(err.find("Possible cause: Other user's program has terminated abnormally."), std::string::npos) << err;
  EXPECT_NE(err.find("General.@S@"), std::string::npos) << err;
  EXPECT_EQ(ReadShape(Table("General")).whole_records, before.whole_records);

  // The cure the message names: with everybody out, delete the file.
  ASSERT_EQ(::unlink(semaphore.c_str()), 0);
  EXPECT_EQ(Workload({"--semaphore-wait", "2", "crash-writer", dir_.path(), "3", "1", "3"}, &err), 0) << err;
  EXPECT_EQ(RunTool({"check", Table("General")}).status, 0);
}

TEST_F(CrashTest, StaleSemaphoreFilesThatBlockNobody) {
  ASSERT_EQ(Workload({"crash-writer", dir_.path(), "1", "1", "10"}), 0);
  const std::string semaphore = dir_.File("General.@S@");
  struct Case {
    const char* what;
    uint8_t readers;
    bool yesterday;
  };
  // A process killed outside any read or write leaves only its login; a
  // file from an earlier day that nobody has open is started afresh.
  const Case cases[] = {{"login only, today", 0, false}, {"reader left yesterday", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSemaphore(semaphore, 2, c.readers, 40);
    if (c.yesterday) {
      const time_t day_ago = ::time(nullptr) - 36 * 3600;
      const struct utimbuf times = {day_ago, day_ago};
      ASSERT_EQ(::utime(semaphore.c_str(), &times), 0);
    }
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Workload({"--semaphore-wait", "5", "crash-writer", dir_.path(), "4", "1", "3"}, &err), 0) << err;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(RunTool({"check", Table("General")}).status, 0);
    ::unlink(semaphore.c_str());
  }
}

}  // namespace
}  // namespace mw::testing
