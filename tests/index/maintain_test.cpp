// Key maintenance: splits, removals, the non-empty mark, unique tags, a
// failed append's rollback, and long random sequences against a model.
#include <algorithm>
#include <climits>
#include <map>
#include <random>

#include "order_fixture.h"

namespace mw::testing {
namespace {

class MaintainTest : public OrderTest {
 protected:
  // Entry counts of the root and, for an interior root, of its children.
  static std::vector<uint32_t> RootAndChildren(const std::string& tag_name) {
    index::OpenTag& tag = OpenTagNamed(tag_name);
    std::vector<uint8_t> buf(index::mdx::kPageSize);
    EXPECT_TRUE(tag.ReadNode(tag.Root(), buf.data()));
    const index::mdx::Node root = tag.NodeView(buf.data());
    std::vector<uint32_t> counts{root.Count()};
    if (root.IsLeaf()) return counts;
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i <= root.Count(); ++i) children.push_back(i < root.Count() ? root.Pointer(i) : root.Trailing());
    std::vector<uint8_t> child(index::mdx::kPageSize);
    for (uint32_t page : children) {
      EXPECT_TRUE(tag.ReadNode(page, child.data()));
      counts.push_back(tag.NodeView(child.data()).Count());
    }
    return counts;
  }
  // The non-empty mark as the file holds it.
  uint8_t StoredMark(const std::string& tag_name) {
    const index::OpenTag& tag = OpenTagNamed(tag_name);
    return static_cast<uint8_t>(ReadBytes(Path("t.MDX")).at(tag.header_page * 512 + 246));
  }
};

TEST_F(MaintainTest, NineteenthKeySplitsAFullLeafUnderANewRoot) {
  CreateTable("t.dbf", {{"matter", 'C', 50, 0}});
  ASSERT_TRUE(index::MakeIndex({Tag("MATTER", "matter")}));
  ASSERT_TRUE(index::SetIndexTo());
  for (int i = 0; i < 18; ++i) AppendText("matter", "m" + std::to_string(100 + i * 2));
  EXPECT_EQ(RootAndChildren("MATTER"), (std::vector<uint32_t>{18}));
  const uint32_t old_root = OpenTagNamed("MATTER").Root();
  AppendText("matter", "m999");
  EXPECT_EQ(RootAndChildren("MATTER"), (std::vector<uint32_t>{1, 9, 10}));
  EXPECT_NE(OpenTagNamed("MATTER").Root(), old_root);
  // The new root reaches the anchor on disk.
  const std::string bytes = ReadBytes(Path("t.MDX"));
  EXPECT_EQ(Le32(bytes, OpenTagNamed("MATTER").header_page * 512), OpenTagNamed("MATTER").Root());
  ExpectAllSound();
  // A key in the middle of the left leaf goes there.
  AppendText("matter", "m101");
  EXPECT_EQ(RootAndChildren("MATTER"), (std::vector<uint32_t>{1, 10, 10}));
  ExpectAllSound();
  dbf::USE("");
  ASSERT_TRUE(dbf::USE(Path("t.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(index::SetIndexTo());
  EXPECT_EQ(Walk().size(), 20u);
  ExpectAllSound("reopened");
}

TEST_F(MaintainTest, RemovingTheLastKeyEmptiesTheTagAndClearsTheMark) {
  CreateTable("t.dbf", {{"name", 'C', 10, 0}, {"amt", 'N', 5, 0}});
  AppendRows({{"a", "5"}});
  ASSERT_TRUE(index::MakeIndex({Tag("POS", "amt", "amt > 0")}));
  ASSERT_TRUE(index::SetIndexTo());
  EXPECT_EQ(StoredMark("POS"), 1);
  ASSERT_TRUE(dbf::GO(1));
  SetNumber("amt", 0);
  ASSERT_TRUE(dbf::REPLACE());
  EXPECT_EQ(RootAndChildren("POS"), (std::vector<uint32_t>{0}));
  EXPECT_EQ(StoredMark("POS"), 0);
  EXPECT_EQ(Walk(), std::vector<uint32_t>{});
  dbf::ClearRecord();
  SetNumber("amt", 3);
  ASSERT_TRUE(dbf::APPEND());
  EXPECT_EQ(StoredMark("POS"), 1);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{2}));
  ExpectAllSound();
}

TEST_F(MaintainTest, RemovalsEmptyLeavesAndShrinkTheTree) {
  CreateTable("t.dbf", {{"k", 'C', 50, 0}, {"keep", 'N', 1, 0}});
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 400; ++i) rows.push_back({"k" + std::to_string(1000 + i), "1"});
  AppendRows(rows);
  ASSERT_TRUE(index::MakeIndex({Tag("K", "k", "keep = 1")}));
  ASSERT_TRUE(index::SetIndexTo());
  // Taking records out of the tag in an order that empties whole leaves,
  // trailing children included, from both ends and the middle.
  std::vector<uint32_t> order;
  for (uint32_t n = 400; n > 300; --n) order.push_back(n);
  for (uint32_t n = 1; n <= 100; ++n) order.push_back(n);
  for (uint32_t n = 101; n <= 300; n += 2) order.push_back(n);
  for (uint32_t n = 102; n <= 300; n += 2) order.push_back(n);
  int step = 0;
  for (uint32_t n : order) {
    ASSERT_TRUE(dbf::GO(n));
    SetNumber("keep", 0);
    ASSERT_TRUE(dbf::REPLACE());
    if (++step % 25 == 0) ExpectAllSound("after " + std::to_string(step));
  }
  EXPECT_EQ(RootAndChildren("K"), (std::vector<uint32_t>{0}));
  EXPECT_TRUE(OpenTagNamed("K").KnownEmpty());
  // And back in.
  for (uint32_t n = 1; n <= 400; n += 3) {
    ASSERT_TRUE(dbf::GO(n));
    SetNumber("keep", 1);
    ASSERT_TRUE(dbf::REPLACE());
  }
  ExpectAllSound("refilled");
  EXPECT_EQ(Walk().size(), 134u);
}

TEST_F(MaintainTest, UniqueTagsKeepOneEntryPerKey) {
  CreateTable("t.dbf", {{"matter", 'C', 20, 0}});
  ASSERT_TRUE(index::MakeIndex({Tag("MYKEY", "matter", {}, false, true)}));
  ASSERT_TRUE(index::SetIndexTo());
  for (const char* m : {"Smith", "Smith", "Jones", "smith"}) AppendText("matter", m);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{2 - 1 + 2, 1, 4}));  // Jones 3, Smith 1, smith 4
  ExpectAllSound();
  // The record holding Smith's entry leaves it: record 2 takes it over.
  Rewrite(1, "matter", "Adams");
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 3, 2, 4}));
  ExpectAllSound();
  // A record whose key another record holds is not in the tag; moving it
  // to a key of its own puts it in.
  AppendText("matter", "Jones");
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 3, 2, 4}));
  Rewrite(5, "matter", "Brown");
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 5, 3, 2, 4}));
  ExpectAllSound();
  // Deleting a record keeps its key.
  ASSERT_TRUE(dbf::GO(3));
  ASSERT_TRUE(dbf::DeleteRec());
  ExpectAllSound();
  EXPECT_TRUE(index::FindExact("Jones"));
  EXPECT_EQ(dbf::RecNo(), 3);
}

// An append whose insertion fails in a later tag takes its keys out of the
// tags that had them.
class FailingWritesEnv : public FixedDateEnv {
 public:
  struct Fails : platform::FileWrapper {
    Fails(std::unique_ptr<platform::File> f, FailingWritesEnv* env) : platform::FileWrapper(std::move(f)), env_(env) {}
    int WriteAt(uint64_t off, const void* b, size_t n) override {
      if (env_->fail_at > 0 && --env_->fail_at == 0) return platform::kDiskWriteError;
      return platform::FileWrapper::WriteAt(off, b, n);
    }
    FailingWritesEnv* env_;
  };
  int OpenFile(const std::string& path, platform::Access a, platform::Share s, platform::Disposition d,
               std::unique_ptr<platform::File>* out) override {
    int rc = FixedDateEnv::OpenFile(path, a, s, d, out);
    if (rc == 0 && path.size() > 4 && path.substr(path.size() - 4) == ".MDX") {
      *out = std::make_unique<Fails>(std::move(*out), this);
    }
    return rc;
  }
  int fail_at = 0;  // the n-th index write from now fails
};

TEST_F(MaintainTest, FailedAppendTakesItsKeysOutAgain) {
  FailingWritesEnv env;
  platform::SetCurrentEnv(&env);
  CreateTable("t.dbf", {{"name", 'C', 10, 0}});
  AppendRows({{"b"}, {"d"}});
  ASSERT_TRUE(index::MakeIndex({Tag("A", "name"), Tag("B", "name", {}, true), Tag("C", "upper(name)")}));
  ASSERT_TRUE(index::SetIndexTo());
  env.fail_at = 3;  // tags A and B get their key; C's leaf write fails
  dbf::ClearRecord();
  SetText("name", "c");
  EXPECT_EQ(CodeOf([] { return dbf::APPEND(); }), platform::kDiskWriteError);
  env.fail_at = 0;
  for (const char* tag : {"A", "B", "C"}) EXPECT_EQ(Order(tag).size(), 2u) << tag;
  platform::SetCurrentEnv(&env_);
}

// --- the model --------------------------------------------------------------------------

struct ModelRecord {
  std::string c;  // as stored: 12 characters
  int n = 0;
  int day = -1;   // days after 2020-01-01; -1 blank
  bool deleted = false;
};

struct ModelTag {
  const char* name;
  const char* key;
  const char* for_expr;
  bool descending;
  bool unique;
};

const ModelTag kModelTags[] = {
    {"C", "c", "", false, false},      {"CD", "c", "", true, false},  {"CU", "c", "", false, true},
    {"N", "n", "", false, false},      {"ND", "n", "", true, true},   {"D", "d", "", false, false},
    {"CF", "c", "n > 0", false, false}, {"CUF", "c+str(n,4)", "n < 10", false, true},
};

class ModelTest : public MaintainTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // Sort key of a record for a tag of the model (ties broken by the caller).
  static std::string ModelKey(const ModelTag& tag, const ModelRecord& r) {
    const std::string key = tag.key;
    char buf[32];
    if (key == "n") {
      std::snprintf(buf, sizeof buf, "%08d", r.n + 50000);
      return buf;
    }
    if (key == "d") {
      std::snprintf(buf, sizeof buf, "%08d", r.day < 0 ? 99999999 : r.day);
      return buf;
    }
    if (key == "c") return r.c;
    std::snprintf(buf, sizeof buf, "%4d", r.n);
    return r.c + buf;
  }
  static bool Passes(const ModelTag& tag, const ModelRecord& r) {
    const std::string f = tag.for_expr;
    if (f == "n > 0") return r.n > 0;
    if (f == "n < 10") return r.n < 10;
    return true;
  }

  std::string RandomText() {
    static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta",
                                         "iota", "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi"};
    std::string s = kWords[rng_() % 16];
    if (rng_() % 2) s += std::to_string(rng_() % 30);
    s.resize(12, ' ');
    return s;
  }
  void Store(const ModelRecord& r) {
    SetText("c", r.c);
    SetNumber("n", r.n);
    if (r.day < 0) {
      SetText("d", "");
    } else {
      const int y = 2020 + r.day / 300, m = 1 + (r.day / 25) % 12, d = 1 + r.day % 25;
      char text[40];
      std::snprintf(text, sizeof text, "%02d/%02d/%04d", m, d, y);
      SetText("d", text);
    }
  }
  ModelRecord Random() {
    ModelRecord r;
    r.c = RandomText();
    r.n = static_cast<int>(rng_() % 41) - 20;
    r.day = rng_() % 8 == 0 ? -1 : static_cast<int>(rng_() % 3000);
    // Dates map to days monotonically: the model orders by `day`.
    return r;
  }

  // Walks each tag and compares with the model.
  void CompareWalks(const std::string& context) {
    for (const ModelTag& tag : kModelTags) {
      ASSERT_TRUE(index::SetOrderToTag(tag.name));
      std::vector<std::pair<std::string, uint32_t>> expected;
      for (uint32_t i = 0; i < model_.size(); ++i) {
        if (Passes(tag, model_[i])) expected.emplace_back(ModelKey(tag, model_[i]), i + 1);
      }
      std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        return tag.descending ? a.first > b.first : a.first < b.first;
      });
      if (tag.unique) {
        expected.erase(std::unique(expected.begin(), expected.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       expected.end());
      }
      const std::vector<uint32_t> walked = Walk();
      std::vector<std::string> walked_keys, expected_keys;
      for (uint32_t n : walked) walked_keys.push_back(ModelKey(tag, model_.at(n - 1)));
      for (const auto& e : expected) expected_keys.push_back(e.first);
      EXPECT_EQ(walked_keys, expected_keys) << context << " tag " << tag.name;
      if (!tag.unique) {
        std::vector<uint32_t> a = walked, b;
        for (const auto& e : expected) b.push_back(e.second);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << context << " tag " << tag.name;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }

  std::mt19937 rng_{GetParam()};
  std::vector<ModelRecord> model_;
};

TEST_P(ModelTest, RandomAppendsRewritesAndDeletesKeepEveryTagExact) {
  CreateTable("t.dbf", {{"c", 'C', 12, 0}, {"n", 'N', 4, 0}, {"d", 'D', 8, 0}});
  std::vector<index::TagDefinition> defs;
  for (const ModelTag& t : kModelTags) defs.push_back(Tag(t.name, t.key, t.for_expr, t.descending, t.unique));
  ASSERT_TRUE(index::MakeIndex(defs));
  ASSERT_TRUE(index::SetIndexTo());
  const int steps = 400;
  for (int step = 1; step <= steps; ++step) {
    const uint32_t op = model_.empty() ? 0 : rng_() % 10;
    if (op < 5) {
      ModelRecord r = Random();
      dbf::ClearRecord();
      Store(r);
      ASSERT_TRUE(dbf::APPEND());
      model_.push_back(r);
    } else if (op < 9) {
      const uint32_t n = static_cast<uint32_t>(rng_() % model_.size()) + 1;
      ModelRecord r = Random();
      r.deleted = model_[n - 1].deleted;
      // Sometimes only one field changes, sometimes none.
      if (op == 6) r.c = model_[n - 1].c;
      if (op == 7) r = model_[n - 1];
      ASSERT_TRUE(dbf::GO(n));
      Store(r);
      ASSERT_TRUE(dbf::REPLACE());
      model_[n - 1] = r;
    } else {
      const uint32_t n = static_cast<uint32_t>(rng_() % model_.size()) + 1;
      ASSERT_TRUE(dbf::GO(n));
      ASSERT_TRUE(model_[n - 1].deleted ? dbf::RecallRec() : dbf::DeleteRec());
      model_[n - 1].deleted = !model_[n - 1].deleted;
    }
    const std::vector<std::string> faults = index::VerifyOpenIndex();
    ASSERT_TRUE(faults.empty()) << "step " << step << ": " << faults.front();
    if (step % 50 == 0) {
      CompareWalks("step " + std::to_string(step));
      if (HasFailure()) return;
      ASSERT_TRUE(index::Set_Order_To(1));
    }
  }
  // The file reopened holds the same.
  dbf::USE("");
  ASSERT_TRUE(dbf::USE(Path("t.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(index::SetIndexTo());
  ExpectAllSound("reopened");
  CompareWalks("reopened");
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace mw::testing
