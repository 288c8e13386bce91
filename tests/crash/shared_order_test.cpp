// A workstation walking a shared table in key order while another appends:
// the key order may name a record added after this process last looked at
// the file size, and that record must be read, not refused.
#include <functional>
#include <memory>
#include <utility>

#include "index/order_fixture.h"

namespace mw::testing {
namespace {

// Runs an action once, right after the next look at the table's size: as if
// another process appended between that look and the step that follows it.
class ActAfterSize : public platform::EnvWrapper {
 public:
  explicit ActAfterSize(platform::Env* target) : EnvWrapper(target) {}
  int OpenFile(const std::string& path, platform::Access access, platform::Share share,
               platform::Disposition disposition, std::unique_ptr<platform::File>* out) override {
    const int rc = EnvWrapper::OpenFile(path, access, share, disposition, out);
    if (rc == 0 && path.size() >= 5 && path.compare(path.size() - 5, 5, "s.dbf") == 0) {
      *out = std::make_unique<SizeFile>(std::move(*out), this);
    }
    return rc;
  }
  std::function<void()> after_size;

 private:
  class SizeFile : public platform::FileWrapper {
   public:
    SizeFile(std::unique_ptr<platform::File> f, ActAfterSize* env) : platform::FileWrapper(std::move(f)), env_(env) {}
    int Size(uint64_t* size) override {
      const int rc = platform::FileWrapper::Size(size);
      if (env_->after_size) std::exchange(env_->after_size, nullptr)();
      return rc;
    }

   private:
    ActAfterSize* env_;
  };
};

class SharedOrderTest : public OrderTest {
 protected:
  void SetUp() override {
    OrderTest::SetUp();
    platform::SetCurrentEnv(&env_);
    CreateTable("s.dbf", {{"name", 'C', 20, 0}});
    for (const char* name : {"bbb", "ccc", "ddd"}) AppendText("name", name);
    ASSERT_TRUE(index::MakeIndex({Tag("NAME", "name")}));
    dbf::USE("");
    ASSERT_TRUE(dbf::USE(Path("s.dbf")));
    ASSERT_TRUE(index::SetIndexTo());
    ASSERT_TRUE(index::SetOrderToTag("NAME"));
    // Failures are recorded for the test to read, not raised or reported.
    dbf::SetRaiseErrors(false);
    dbf::SetReportErrors(false);
  }

  // Another process appends one record with that name.
  void AppendElsewhere(const std::string& name) {
    const int code = InChild([&] {
      dbf::SetRaiseErrors(false);
      dbf::Select(20);
      if (!dbf::USE(Path("s.dbf") + " ALIAS OTHER") || !index::SetIndexTo()) return 2;
      if (!dbf::ALock()) return 3;
      dbf::ClearRecord();
      SetText("name", name);
      if (!dbf::APPEND()) return 4;
      dbf::Unlock();
      dbf::USE("");
      return 0;
    });
    ASSERT_EQ(code, 0);
  }

  ActAfterSize env_{platform::CurrentEnv()};
};

TEST_F(SharedOrderTest, StepBackOntoARecordAnotherProcessAppended) {
  ASSERT_TRUE(dbf::GO(2));  // "ccc"
  AppendElsewhere("bbc");   // between "bbb" and "ccc", as record 4
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::ErrorCode(), 0) << dbf::LastMessage();
  EXPECT_EQ(dbf::RecNo(), 4);
  EXPECT_EQ(WalkBack(), (std::vector<uint32_t>{3, 2, 4, 1}));
}

// Movements look at the file size before they register their read of the
// index; an append in between puts a key into the order whose record lies
// beyond the count just taken.
TEST_F(SharedOrderTest, MovementsReachARecordAppendedAsTheyBegan) {
  struct Case {
    const char* what;
    const char* name;  // the appended key
    void (*move)();
    uint32_t lands_on;
  };
  const Case cases[] = {
      {"GoTop", "aaa", [] { dbf::GoTop(); }, 4},
      {"GoBottom", "zzz", [] { dbf::GoBottom(); }, 5},
      {"SKIP back from the end", "zzzz", [] { dbf::SKIP(-1); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "SKIP back from the end") {
      dbf::GoBottom();
      dbf::SKIP(1);  // at end of file
    }
    env_.after_size = [this, &c] { AppendElsewhere(c.name); };
    c.move();
    EXPECT_EQ(dbf::ErrorCode(), 0) << dbf::LastMessage();
    EXPECT_EQ(dbf::RecNo(), c.lands_on);
    dbf::ClearError();
  }
}

TEST_F(SharedOrderTest, SearchFindsARecordAnotherProcessAppended) {
  dbf::GoTop();
  AppendElsewhere("eee");
  EXPECT_TRUE(index::Find("eee"));
  EXPECT_EQ(dbf::ErrorCode(), 0) << dbf::LastMessage();
  EXPECT_EQ(dbf::RecNo(), 4);
}

}  // namespace
}  // namespace mw::testing
