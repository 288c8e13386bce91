// The store of index page copies: which copies a full store gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/kept_pages.h"

namespace mw::index {
namespace {

std::array<uint8_t, mdx::kPageSize> PageOf(uint8_t marker) {
  std::array<uint8_t, mdx::kPageSize> p{};
  p.fill(marker);
  return p;
}

// Which of the pages are kept, as "page:marker" or "page:-".
std::string KeptOf(KeptPages& kept, const std::vector<uint32_t>& pages) {
  std::string out;
  for (uint32_t page : pages) {
    const uint8_t* copy = kept.Find(page);
    out += (out.empty() ? "" : " ") + std::to_string(page) + ":" + (copy ? std::to_string(copy[0]) : "-");
  }
  return out;
}

struct Step {
  uint32_t page;
  bool interior;
};

struct EvictionCase {
  const char* name;
  size_t max_pages;
  std::vector<Step> kept;  // in this order
  std::vector<uint32_t> asked;
  std::string expected;
};

TEST(KeptPages, FullStoreGivesUpLeavesFirstOldestFirst) {
  const EvictionCase cases[] = {
      {"a run of leaves leaves the interior nodes",
       4,
       {{10, true}, {11, true}, {20, false}, {21, false}, {22, false}, {23, false}, {24, false}},
       {10, 11, 20, 21, 22, 23, 24},
       "10:10 11:11 20:- 21:- 22:- 23:23 24:24"},
      {"interior nodes go oldest first once no leaf is left",
       2,
       {{1, true}, {2, true}, {3, true}},
       {1, 2, 3},
       "1:- 2:2 3:3"},
      {"a leaf kept before interior nodes still goes first",
       3,
       {{7, false}, {1, true}, {2, true}, {3, true}},
       {7, 1, 2, 3},
       "7:- 1:1 2:2 3:3"},
      {"a page kept again as the other kind counts once, as that kind",
       2,
       {{5, true}, {5, false}, {6, true}, {8, true}},
       {5, 6, 8},
       "5:- 6:6 8:8"},
  };
  for (const EvictionCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeptPages kept(c.max_pages);
    for (const Step& s : c.kept) kept.Keep(s.page, PageOf(static_cast<uint8_t>(s.page)).data(), s.interior);
    EXPECT_EQ(KeptOf(kept, c.asked), c.expected);
    EXPECT_LE(kept.Size(), c.max_pages);
  }
}

TEST(KeptPages, WritesErasingAndClearing) {
  KeptPages kept(2);
  kept.Keep(1, PageOf(1).data(), true);
  kept.Keep(2, PageOf(2).data(), false);
  // A write reaches a kept copy and keeps nothing new.
  kept.Update(2, PageOf(42).data());
  kept.Update(3, PageOf(43).data());
  EXPECT_EQ(KeptOf(kept, {1, 2, 3}), "1:1 2:42 3:-");
  // An erased copy frees its place: the next copy takes it, evicting nobody.
  kept.Erase(2);
  kept.Keep(4, PageOf(4).data(), false);
  EXPECT_EQ(KeptOf(kept, {1, 2, 4}), "1:1 2:- 4:4");
  // The erased copy's old place in the order is passed over: the oldest
  // leaf still kept goes.
  kept.Keep(2, PageOf(22).data(), false);
  EXPECT_EQ(KeptOf(kept, {1, 2, 4}), "1:1 2:22 4:-");
  kept.Clear();
  EXPECT_EQ(KeptOf(kept, {1, 2, 4}), "1:- 2:- 4:-");
  kept.Keep(9, PageOf(9).data(), true);
  kept.Keep(10, PageOf(10).data(), false);
  kept.Keep(11, PageOf(11).data(), false);
  EXPECT_EQ(KeptOf(kept, {9, 10, 11}), "9:9 10:- 11:11");
}

// A reader that shares a kept page (the descent path reads nodes in place)
// keeps reading the bytes it took when the store gives the page up: the
// place goes to a new block, so a page kept later never lands in them.
// Our own writes still reach the shared bytes while the page is kept.
TEST(KeptPages, SharedCopySurvivesWhatTheStoreDoes) {
  struct Case {
    const char* name;
    void (*act)(KeptPages&);
    int expected;  // the marker the reader then sees
  };
  const Case cases[] = {
      {"evicted by later leaves",
       [](KeptPages& k) {
         for (uint32_t p = 10; p < 14; ++p) k.Keep(p, PageOf(static_cast<uint8_t>(p)).data(), false);
       },
       1},
      {"erased after a failed write", [](KeptPages& k) { k.Erase(1); }, 1},
      {"cleared, then the places reused",
       [](KeptPages& k) {
         k.Clear();
         for (uint32_t p = 20; p < 22; ++p) k.Keep(p, PageOf(static_cast<uint8_t>(p)).data(), false);
       },
       1},
      {"written while kept", [](KeptPages& k) { k.Update(1, PageOf(77).data()); }, 77},
      {"read again and kept afresh", [](KeptPages& k) { k.Keep(1, PageOf(88).data(), false); }, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptPages kept(2);
    kept.Keep(1, PageOf(1).data(), false);
    kept.Keep(2, PageOf(2).data(), false);
    const std::shared_ptr<KeptPages::Page> reader = kept.Share(1);
    ASSERT_NE(reader, nullptr);
    c.act(kept);
    const auto wrong = std::find_if(reader->begin(), reader->end(), [&](uint8_t b) { return b != c.expected; });
    EXPECT_EQ(wrong, reader->end()) << "byte " << (wrong - reader->begin()) << " holds " << int{*wrong};
    EXPECT_LE(kept.Size(), 2u);
  }
  KeptPages kept(2);
  EXPECT_EQ(kept.Share(5), nullptr);
}

// Pages kept, rewritten and erased in a scattered order, with room for all
// of them, are found exactly as a map of the same steps has them: each
// question finds the copy of that page or none.
TEST(KeptPages, ScatteredStepsAgreeWithAMap) {
  KeptPages kept(4096);
  std::map<uint32_t, uint8_t> model;
  std::mt19937 rng(25);
  for (int step = 0; step < 20000; ++step) {
    const uint32_t page = 1 + rng() % 3000;
    const uint8_t marker = static_cast<uint8_t>(1 + rng() % 250);
    switch (rng() % 4) {
      case 0:
      case 1:
        kept.Keep(page, PageOf(marker).data(), rng() % 2 == 0);
        model[page] = marker;
        break;
      case 2:
        kept.Update(page, PageOf(marker).data());
        if (model.count(page) != 0) model[page] = marker;
        break;
      default:
        kept.Erase(page);
        model.erase(page);
        break;
    }
    const uint32_t asked = 1 + rng() % 3000;
    const uint8_t* copy = kept.Find(asked);
    const auto it = model.find(asked);
    ASSERT_EQ(copy != nullptr, it != model.end()) << "page " << asked << " at step " << step;
    if (copy != nullptr) {
      ASSERT_EQ(copy[0], it->second) << "page " << asked << " at step " << step;
    }
  }
  EXPECT_EQ(kept.Size(), model.size());
}

}  // namespace
}  // namespace mw::index
