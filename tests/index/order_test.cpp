// Moving in key order, choosing the order, and Find / FindExact.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <string>

#include "order_fixture.h"

namespace mw::testing {
namespace {

using index::Find;
using index::FindExact;

class OrderNavTest : public OrderTest {
 protected:
  // people.dbf: NAME C 20, AMT N 8.2, with tags NAME, NAMED (descending),
  // AMT and MYKEY (unique on name), opened exclusively.
  void People() {
    CreateTable("people.dbf", {{"name", 'C', 20, 0}, {"amt", 'N', 8, 2}});
    AppendRows({{"Smith", "30"}, {"Smithers", "15"}, {"Smi", "-2"}, {"Jones", "15"}, {"Adams", "7"},
                {"Zed", "0"}});
    ASSERT_TRUE(index::MakeIndex({Tag("NAME", "name"), Tag("NAMED", "name", {}, true), Tag("AMT", "amt"),
                                  Tag("MYKEY", "name", {}, false, true)}));
    ASSERT_TRUE(index::SetIndexTo());
  }

  // big.dbf: 300 records whose K (C 30) values repeat, so that every tag
  // has interior nodes and runs of equal keys that cross leaves.
  void Big() {
    CreateTable("big.dbf", {{"k", 'C', 30, 0}, {"n", 'N', 6, 0}});
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i) rows.push_back({"key" + std::to_string((i * 37) % 41), std::to_string(i % 17)});
    AppendRows(rows);
    ASSERT_TRUE(index::MakeIndex({Tag("K", "k"), Tag("KD", "k", {}, true), Tag("N", "n")}));
    ASSERT_TRUE(index::SetIndexTo());
  }

  // The records sorted by a key of the current table, ties by number.
  template <typename Key>
  static std::vector<uint32_t> SortedBy(Key key, bool descending = false) {
    std::vector<uint32_t> r(dbf::RecCount());
    std::iota(r.begin(), r.end(), 1u);
    std::vector<decltype(key(1u))> keys;
    for (uint32_t n : r) keys.push_back(key(n));
    std::stable_sort(r.begin(), r.end(), [&](uint32_t a, uint32_t b) {
      return descending ? keys[b - 1] < keys[a - 1] : keys[a - 1] < keys[b - 1];
    });
    return r;
  }
  static std::string TextOf(uint32_t n, const std::string& field) {
    dbf::GO(n);
    return Text(field);
  }
};

TEST_F(OrderNavTest, StepsFollowKeyOrderBothWaysOverSeveralLeaves) {
  Big();
  const auto by_k = SortedBy([](uint32_t n) { return TextOf(n, "k"); });
  const auto by_kd = SortedBy([](uint32_t n) { return TextOf(n, "k"); }, true);
  EXPECT_EQ(index::CurrentOrder(), 1);
  EXPECT_EQ(Walk(), by_k);
  EXPECT_EQ(WalkBack(), Reversed(by_k));
  ASSERT_TRUE(index::SetOrderToTag("kd"));
  // A descending tag keeps equal keys in record order as well.
  std::vector<uint32_t> walked = Walk();
  EXPECT_EQ(walked.size(), by_kd.size());
  for (size_t i = 1; i < walked.size(); ++i) {
    EXPECT_GE(TextOf(walked[i - 1], "k"), TextOf(walked[i], "k")) << i;
  }
  ASSERT_TRUE(index::SetOrderToTag("N"));
  const auto by_n = SortedBy([](uint32_t n) {
    dbf::GO(n);
    return Number("n");
  });
  EXPECT_EQ(Walk(), by_n);
}

TEST_F(OrderNavTest, InvisibleRecordsAreSkippedAndGoStartsFromTheRecord) {
  People();
  // NAME order: Adams 5, Jones 4, Smi 3, Smith 1, Smithers 2, Zed 6.
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{5, 4, 3, 1, 2, 6}));
  ASSERT_TRUE(dbf::GO(3));
  ASSERT_TRUE(dbf::DeleteRec());
  ASSERT_TRUE(dbf::GO(6));
  ASSERT_TRUE(dbf::DeleteRec());
  dbf::SetIgnoreDel(true);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{5, 4, 1, 2}));
  EXPECT_EQ(WalkBack(), (std::vector<uint32_t>{2, 1, 4, 5}));
  // A record reached by number is the starting point of the next step.
  ASSERT_TRUE(dbf::GO(4));
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 1);
  ASSERT_TRUE(dbf::GO(1));
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 4);
  // Stepping from an invisible record goes on from its place in the order.
  ASSERT_TRUE(dbf::GO(3));
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 1);
  dbf::SetIgnoreDel(false);
  ASSERT_TRUE(dbf::GO(3));
  ASSERT_TRUE(dbf::RecallRec());
  // Past the last key: EOF; back from EOF: the last key.
  dbf::GoBottom();
  EXPECT_EQ(dbf::RecNo(), 6);
  dbf::SKIP(1);
  EXPECT_TRUE(dbf::dEOF());
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 6);
}

TEST_F(OrderNavTest, ChoosingTheOrder) {
  People();
  EXPECT_EQ(index::CurrentOrder(), 1);
  // A prefix of a stored name selects the first tag that begins with it.
  ASSERT_TRUE(index::SetOrderToTag(" my "));
  EXPECT_EQ(index::CurrentOrder(), 4);
  EXPECT_EQ(index::IndexAreaOf()->Controlling()->name, "MYKEY");
  ASSERT_TRUE(index::SetOrderToTag("nam"));
  EXPECT_EQ(index::CurrentOrder(), 1);
  ASSERT_TRUE(index::Set_Order_To(3));
  EXPECT_EQ(index::CurrentOrder(), 3);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{3, 6, 5, 2, 4, 1}));
  // Changing the order keeps the current record.
  ASSERT_TRUE(dbf::GO(2));
  ASSERT_TRUE(index::Set_Order_To(2));
  EXPECT_EQ(dbf::RecNo(), 2);
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 1);  // NAMED: ... Smithers, Smith, Smi ...

  struct Refusal {
    std::function<bool()> call;
    uint16_t code;
    std::string text;
  };
  const std::string dbf_name = Path("people.dbf");
  const Refusal refusals[] = {
      {[] { return index::Set_Order_To(5); }, 220,
       "Invalid Index Order Specified: SET_ORDER_TO. [Set_Order_To(5)] (DBF=" + dbf_name + ")"},
      {[] { return index::SetOrderToTag("NOPE"); }, 220,
       "Invalid Index Order Specified: SET_ORDER_TO. [SetOrderToTag(NOPE)] (DBF=" + dbf_name + ")"},
  };
  for (const Refusal& r : refusals) {
    std::string message;
    EXPECT_EQ(CodeOf(r.call, &message), r.code);
    EXPECT_NE(message.find(r.text), std::string::npos) << message;
    EXPECT_EQ(index::CurrentOrder(), 2);
  }
  // Natural order: record order, Find refused.
  ASSERT_TRUE(index::SetOrderToTag(""));
  EXPECT_EQ(index::CurrentOrder(), 0);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  std::string message;
  EXPECT_EQ(CodeOf([] { return Find("Smi"); }, &message), 254);
  EXPECT_NE(message.find("Cannot use Find() with index order 0 (natural order) [Find]"), std::string::npos);
  // Without an index.
  index::CloseIndexes();
  EXPECT_EQ(CodeOf([] { return index::Set_Order_To(1); }, &message), 221);
  EXPECT_NE(message.find("Index not open. (DBF=" + dbf_name + ") [Set_Order_To(1)]"), std::string::npos);
  EXPECT_EQ(CodeOf([] { return FindExact("x"); }, &message), 221);
  EXPECT_NE(message.find("[Find]"), std::string::npos);
}

TEST_F(OrderNavTest, NaturalOrderStillMaintainsEveryTag) {
  People();
  ASSERT_TRUE(index::Set_Order_To(0));
  AppendText("name", "Baker");
  AppendText("name", "Aaron");
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  ExpectAllSound();
  ASSERT_TRUE(index::Set_Order_To(1));
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{8, 5, 7, 4, 3, 1, 2, 6}));
}

TEST_F(OrderNavTest, FindAndFindExact) {
  People();
  struct Case {
    const char* order;
    const char* text;
    bool exact;
    int64_t record;  // 0: not found, at end of file
  };
  const Case cases[] = {
      {"NAME", "Smi", false, 3},      // the first key that begins with the text
      {"NAME", "Smit", false, 1},
      {"NAME", "Smi", true, 3},       // Smi followed by blanks only
      {"NAME", "Smit", true, 0},
      {"NAME", "Smith", true, 1},
      {"NAME", "smith", true, 0},     // letter case counts
      {"NAME", "Zz", false, 0},       // past every key
      {"NAME", "A", false, 5},
      {"NAMED", "Smi", false, 2},     // descending: Smithers comes first
      {"NAMED", "Smith", true, 1},
      {"NAMED", "Jo", false, 4},
      {"NAMED", "Ab", false, 0},
      {"AMT", "15", false, 2},        // equal numbers: the first in the order
      {"AMT", "15.00", true, 2},
      {"AMT", "-2", false, 3},
      {"AMT", "16", false, 0},
      {"MYKEY", "Zed", true, 6},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(index::SetOrderToTag(c.order));
    const bool found = c.exact ? FindExact(c.text) : Find(c.text);
    EXPECT_EQ(found, c.record != 0) << c.order << " " << c.text;
    EXPECT_EQ(index::Found(), found);
    if (c.record != 0) {
      EXPECT_EQ(dbf::RecNo(), c.record) << c.order << " " << c.text;
    } else {
      EXPECT_TRUE(dbf::dEOF()) << c.order << " " << c.text;
    }
  }
  ASSERT_TRUE(index::SetOrderToTag("NAME"));
  EXPECT_FALSE(Find(""));
  // A hidden record is passed over to the next visible key.
  ASSERT_TRUE(dbf::GO(3));
  ASSERT_TRUE(dbf::DeleteRec());
  dbf::SetIgnoreDel(true);
  EXPECT_TRUE(Find("Smi"));
  EXPECT_EQ(dbf::RecNo(), 1);
  EXPECT_FALSE(FindExact("Smi"));
  // With the near switch a miss stays on the entry reached.
  index::SetNear(true);
  EXPECT_FALSE(FindExact("Smit"));
  EXPECT_EQ(dbf::RecNo(), 1);
  // After a Find the steps go on from the record found.
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 2);
}

// The descent path reads kept pages in place.  With a store of three pages
// every descent gives up pages that the path still stands on, and appends
// and rewrites change nodes the path read that way: each search, and the
// step after it, must still agree with a plain map of the keys.
TEST_F(OrderNavTest, SearchesAgreeWithAMapWhileKeptPagesTurnOver) {
  CreateTable("turn.dbf", {{"k", 'C', 30, 0}});
  ASSERT_TRUE(index::MakeIndex({Tag("K", "k")}));
  ASSERT_TRUE(index::SetIndexTo());
  index::IndexAreaOf()->file->pages = index::KeptPages(3);
  // key -> its records in the tag's order: a key that arrives goes after
  // the equal keys already there.
  std::map<std::string, std::vector<uint32_t>> model;
  auto key_of = [](uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "key%05u", v);
    return std::string(text);
  };
  std::mt19937 rng(25);
  for (int step = 0; step < 3000; ++step) {
    const std::string key = key_of(rng() % 400);
    switch (rng() % 4) {
      case 0:
        AppendText("k", key);
        model[key].push_back(static_cast<uint32_t>(dbf::RecNo()));
        break;
      case 1:
        if (dbf::RecCount() > 0) {
          const uint32_t n = 1 + static_cast<uint32_t>(rng() % static_cast<uint32_t>(dbf::RecCount()));
          ASSERT_TRUE(dbf::GO(n));
          std::string old = Text("k");
          old.erase(old.find_last_not_of(' ') + 1);
          Rewrite(n, "k", key);
          std::vector<uint32_t>& was = model[old];
          const auto at = std::find(was.begin(), was.end(), n);
          ASSERT_NE(at, was.end()) << old << " record " << n;
          was.erase(at);
          if (was.empty()) model.erase(old);
          model[key].push_back(n);
        }
        break;
      default: {
        const bool found = FindExact(key);
        const auto it = model.find(key);
        ASSERT_EQ(found, it != model.end()) << key << " at step " << step;
        if (!found) break;
        ASSERT_EQ(static_cast<uint32_t>(dbf::RecNo()), *it->second.begin()) << key << " at step " << step;
        // The step after the search climbs the path it left.
        auto next_record = std::next(it->second.begin());
        auto next_key = std::next(it);
        dbf::SKIP(1);
        if (next_record != it->second.end()) {
          ASSERT_EQ(static_cast<uint32_t>(dbf::RecNo()), *next_record) << key << " at step " << step;
        } else if (next_key != model.end()) {
          ASSERT_EQ(static_cast<uint32_t>(dbf::RecNo()), *next_key->second.begin()) << key << " at step " << step;
        } else {
          ASSERT_TRUE(dbf::dEOF()) << key << " at step " << step;
        }
        break;
      }
    }
  }
  ExpectAllSound("after the turnover");
}

TEST_F(OrderNavTest, FindOnDatesAndOemText) {
  CreateTable("d.dbf", {{"d", 'D', 8, 0}, {"name", 'C', 10, 0}});
  dbf::CurrentTable()->translate_oem = true;
  for (const char* text : {"12/08/2026", "01/15/2025", ""}) {
    dbf::ClearRecord();
    SetText("d", text);
    SetText("name", "M\xFCller");  // u-umlaut in ANSI
    ASSERT_TRUE(dbf::APPEND());
  }
  ASSERT_TRUE(index::MakeIndex({Tag("D", "d"), Tag("NAME", "name")}));
  ASSERT_TRUE(index::SetIndexTo());
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{2, 1, 3}));  // the blank date last
  ASSERT_TRUE(dbf::GO(1));
  const std::string shown = Text("d");
  EXPECT_TRUE(Find(shown));
  EXPECT_EQ(dbf::RecNo(), 1);
  ASSERT_TRUE(index::SetOrderToTag("NAME"));
  // The key holds the OEM bytes; the text searched is ANSI.
  EXPECT_EQ(static_cast<uint8_t>(index::IndexAreaOf()->Controlling()->current_key[1]), 0x81);
  EXPECT_TRUE(FindExact("M\xFCller"));
}

TEST_F(OrderNavTest, EmptyTagsAndTables) {
  CreateTable("e.dbf", {{"name", 'C', 10, 0}, {"amt", 'N', 5, 0}});
  ASSERT_TRUE(index::MakeIndex({Tag("NAME", "name"), Tag("POS", "amt", "amt > 0")}));
  ASSERT_TRUE(index::SetIndexTo());
  EXPECT_EQ(Walk(), std::vector<uint32_t>{});
  EXPECT_TRUE(dbf::dEOF() && dbf::dBOF());
  EXPECT_FALSE(Find("a"));
  AppendRows({{"a", "0"}, {"b", "-1"}});
  ASSERT_TRUE(index::SetOrderToTag("POS"));
  // A tag without keys: GoTop finds nothing, BOF and EOF are set.
  dbf::GoTop();
  EXPECT_TRUE(dbf::dEOF() && dbf::dBOF());
  EXPECT_TRUE(index::OrderEof() && index::OrderBof());
  EXPECT_FALSE(Find("1"));
  ExpectAllSound();
}

TEST_F(OrderNavTest, TwoWorkAreasSteppingAlternately) {
  Big();
  const std::vector<uint32_t> big_order = Walk();
  ASSERT_TRUE(dbf::Select(2));
  People();
  const std::vector<uint32_t> people_order = Walk();
  std::vector<uint32_t> a, b;
  dbf::Select(1);
  dbf::GoTop();
  dbf::Select(2);
  dbf::GoTop();
  for (bool more = true; more;) {
    more = false;
    dbf::Select(1);
    if (!dbf::dEOF()) {
      a.push_back(static_cast<uint32_t>(dbf::RecNo()));
      dbf::SKIP(1);
      more = true;
    }
    dbf::Select(2);
    if (!dbf::dEOF()) {
      b.push_back(static_cast<uint32_t>(dbf::RecNo()));
      dbf::SKIP(1);
      more = true;
    }
  }
  EXPECT_EQ(a, big_order);
  EXPECT_EQ(b, people_order);
}

TEST_F(OrderNavTest, MissingKeyIsReportedOnTheNextStep) {
  People();
  // Record 1's key vanishes from NAME behind the engine's back.
  index::OpenTag& tag = OpenTagNamed("NAME");
  std::array<uint8_t, 101> key{};
  ASSERT_TRUE(dbf::GO(1));
  tag.MakeKey(key.data());
  ASSERT_TRUE(index::RemoveKey(tag, 1, key.data()));
  ASSERT_TRUE(dbf::GO(1));
  {
    dbf::QuietErrors quiet;  // keeps the message for reading
    dbf::SKIP(1);
  }
  EXPECT_EQ(dbf::ErrorCode(), 212);
  EXPECT_NE(dbf::LastMessage().find("Record with key: \"Smith\" not in index: " + Path("people.MDX") +
                                    " [tag: NAME]. [SoftSyncIndex]"),
            std::string::npos)
      << dbf::LastMessage();
  EXPECT_TRUE(dbf::dEOF());
  dbf::ClearError();
  ASSERT_TRUE(dbf::GO(1));
  EXPECT_EQ(CodeOf([] { return index::SyncIndex(false); }), 212);
}

}  // namespace
}  // namespace mw::testing
