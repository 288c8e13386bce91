// Byte layouts of the multiple-index file and the key encodings and orders,
// on bytes alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "index/mdx_format.h"
#include "index/mdx_key.h"

namespace mw::index {
namespace {

std::string Hex(const uint8_t* p, size_t n) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
    out += b;
  }
  return out;
}

std::string NumberKey(double v, int decimals) {
  uint8_t k[kNumberKeyLength];
  EncodeNumberKey(v, decimals, k);
  return Hex(k, sizeof k);
}

TEST(MdxHeader, NewFileHeaderForGeneral) {
  uint8_t h[mdx::kHeaderSize];
  std::memset(h, 0xAA, sizeof h);
  mdx::BuildFileHeader(h, mdx::TableBaseName("/data/GENERAL.DBF"), {2026, 12, 8});
  EXPECT_EQ(Hex(h, 4), "02 7E 0C 08");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 4), 7), "GENERAL");
  EXPECT_TRUE(std::all_of(h + 11, h + 20, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(Hex(h + 20, 9), "02 00 00 04 01 30 20 00 00");
  EXPECT_EQ(Hex(h + 44, 3), "7E 0C 08");
  EXPECT_TRUE(std::all_of(h + 47, h + mdx::kHeaderSize, [](uint8_t b) { return b == 0; }));
}

TEST(MdxHeader, LongTableNamesKeepTheirTerminatingZero) {
  uint8_t h[mdx::kHeaderSize];
  mdx::BuildFileHeader(h, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {2026, 1, 2});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 4)), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(h[19], 0);
}

struct TagTableTest : ::testing::Test {
  void SetUp() override { mdx::BuildFileHeader(h, "GENERAL", {2026, 12, 8}); }
  const uint8_t* E(int i) const { return mdx::EntryAt(h, i); }
  uint8_t h[mdx::kHeaderSize];
};

TEST_F(TagTableTest, ThreadsAfterAddingBAC) {
  ASSERT_TRUE(mdx::AddTagEntry(h, "b", 5, 'C'));
  ASSERT_TRUE(mdx::AddTagEntry(h, "A", 9, 'N'));
  ASSERT_TRUE(mdx::AddTagEntry(h, "C", 13, 'D'));
  EXPECT_EQ(h[28], 3);
  EXPECT_EQ(mdx::ReadTagEntry(h, 1).name, "B");
  EXPECT_EQ(mdx::ReadTagEntry(h, 2).name, "A");
  EXPECT_EQ(mdx::ReadTagEntry(h, 3).name, "C");
  EXPECT_EQ(E(0)[17], 1);
  EXPECT_EQ(E(1)[16], 2);  // left: A
  EXPECT_EQ(E(1)[17], 3);  // right: C
  EXPECT_EQ(E(1)[18], 0);
  EXPECT_EQ(E(2)[18], 1);
  EXPECT_EQ(E(3)[18], 1);
  // The rest of an entry: page, 0 after the name, 2, the type letter.
  EXPECT_EQ(mdx::Get32(E(2)), 9u);
  EXPECT_EQ(E(2)[15], 0);
  EXPECT_EQ(E(2)[19], 2);
  EXPECT_EQ(E(2)[20], 'N');
}

TEST_F(TagTableTest, RemovingMovesTheLastEntryIntoTheGap) {
  for (const char* n : {"B", "A", "C"}) ASSERT_TRUE(mdx::AddTagEntry(h, n, 5, 'C'));
  ASSERT_TRUE(mdx::RemoveTagEntry(h, "a"));
  EXPECT_EQ(h[28], 2);
  EXPECT_EQ(mdx::ReadTagEntry(h, 2).name, "C");
  EXPECT_EQ(E(1)[16], 0);
  EXPECT_EQ(E(1)[17], 2);
  EXPECT_EQ(E(2)[18], 1);
  EXPECT_TRUE(std::all_of(E(3), E(3) + mdx::kEntrySize, [](uint8_t b) { return b == 0; }));
  EXPECT_FALSE(mdx::RemoveTagEntry(h, "A"));
}

TEST_F(TagTableTest, AddingAnExistingNameReplacesItAndTheTableHolds47) {
  ASSERT_TRUE(mdx::AddTagEntry(h, "MYKEY", 5, 'C'));
  ASSERT_TRUE(mdx::AddTagEntry(h, "OTHER", 7, 'C'));
  ASSERT_TRUE(mdx::AddTagEntry(h, "mykey", 11, 'N'));
  EXPECT_EQ(h[28], 2);
  EXPECT_EQ(mdx::ReadTagEntry(h, 2).header_page, 11u);
  EXPECT_EQ(mdx::FindTag(h, "mykey"), 2);
  for (int i = 3; i <= mdx::kMaxTags; ++i) ASSERT_TRUE(mdx::AddTagEntry(h, "T" + std::to_string(i), 5, 'C'));
  EXPECT_FALSE(mdx::AddTagEntry(h, "ONEMORE", 5, 'C'));
  EXPECT_EQ(h[28], mdx::kMaxTags);
  EXPECT_EQ(mdx::ReadTagEntry(h, 1).name.size(), 5u);
  EXPECT_EQ(mdx::StoredTagName("abcdefghijkl"), "ABCDEFGHIJ");
}

TEST(MdxAnchor, DerivedSizesAndFields) {
  struct Case {
    char type;
    uint16_t length;
    size_t item, per_node;
  };
  for (const Case& c : {Case{'C', 50, 56, 18}, Case{'N', 12, 16, 63}, Case{'D', 8, 12, 84}, Case{'C', 100, 104, 9},
                        Case{'C', 1, 8, 126}}) {
    uint8_t a[mdx::kPageSize] = {};
    mdx::FillAnchor(a, {c.type, c.length, true, true, "matter", "amt > 0"});
    EXPECT_EQ(mdx::StoredItemLength(a), c.item) << c.length;
    EXPECT_EQ(mdx::StoredPerNode(a), c.per_node) << c.length;
    EXPECT_EQ(mdx::Get16(a + 16), c.type == 'D' ? 1 : 0);
    EXPECT_EQ(a[8], 0x10 | 0x08 | 0x40);
    EXPECT_EQ(a[9], c.type);
    EXPECT_EQ(a[23], 1);
    EXPECT_EQ(a[245], 1);
    EXPECT_EQ(mdx::KeyExprText(a), "matter");
    EXPECT_EQ(mdx::ForExprText(a), "amt > 0");
    EXPECT_TRUE(mdx::AnchorSizesValid(a));
  }
  uint8_t plain[mdx::kPageSize] = {};
  mdx::FillAnchor(plain, {'C', 10, false, false, std::string(300, 'x'), ""});
  EXPECT_EQ(plain[8], 0x10);
  EXPECT_EQ(plain[245], 0);
  EXPECT_EQ(mdx::KeyExprText(plain).size(), mdx::kMaxExprText);
}

TEST(MdxAnchor, CanonicalExpressionText) {
  struct Case {
    const char* text;
    const char* canonical;
  };
  const Case cases[] = {
      {"etype + expense", "ETYPE+EXPENSE"},
      {"upper(\"It's\")", "UPPER(\"It's\")"},
      // A blank that alone separates two words stays, once: removing it
      // would glue .AND. to a name or a number.
      {"matter = 'a b'\t.and. x", "MATTER=\"a b\".AND. X"},
      {"amt > 100 .AND. flag", "AMT>100 .AND. FLAG"},
      {".NOT.  \t flag", ".NOT. FLAG"},
      {"flag .OR. amt > 100", "FLAG .OR. AMT>100"},
      {"(a) .and. (b)", "(A).AND.(B)"},
      {"  recno ( ) ", "RECNO()"},
  };
  for (const Case& c : cases) EXPECT_EQ(mdx::CanonicalExpr(c.text), c.canonical) << c.text;
}

TEST(NumberKeys, TableOfEncodings) {
  struct Case {
    double value;
    int decimals;
    const char* text;
    const char* bytes;
  };
  const Case cases[] = {
      {123, 2, "123.00", "37 29 12 30 00 00 00 00 00 00 00 00"},
      {0, 2, "0.00", "34 01 00 00 00 00 00 00 00 00 00 00"},
      {-5.5, 2, "-5.50", "35 8D 55 00 00 00 00 00 00 00 00 00"},
      {0.05, 2, "0.05", "33 05 50 00 00 00 00 00 00 00 00 00"},
      {1000, 0, "1000", "38 29 10 00 00 00 00 00 00 00 00 00"},
      {123, 0, "123", "37 29 12 30 00 00 00 00 00 00 00 00"},
      {123.5, 2, "123.50", "37 15 12 35 00 00 00 00 00 00 00 00"},
      {123.5, 1, "123.5", "37 11 12 35 00 00 00 00 00 00 00 00"},
      {-0.0, 2, "-0.00", "34 01 00 00 00 00 00 00 00 00 00 00"},
      {12345678901234567890.0, 0, "12345678901234567168", "48 51 12 34 56 78 90 12 34 56 71 68"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberKeyText(c.value, c.decimals), c.text);
    EXPECT_EQ(NumberKey(c.value, c.decimals), c.bytes) << c.text;
  }
}

TEST(NumberKeys, HugeNumbersAndTextFromTheUser) {
  uint8_t k[kNumberKeyLength];
  EncodeNumberKey(1e300, 2, k);  // far more than 20 digits: the exponent stays a byte
  EXPECT_EQ(k[0], 0xFF);
  EXPECT_EQ((k[1] >> 2) & 0x1F, 20);
  EncodeNumberText("  42", 0, k);
  EXPECT_EQ(Hex(k, 3), "36 29 42");
  EncodeNumberText("abc", 0, k);
  EXPECT_EQ(Hex(k, 2), "34 01");
}

TEST(NumberKeys, EqualNumbersWithOtherDecimalsCompareEqual) {
  uint8_t a[kNumberKeyLength], b[kNumberKeyLength];
  EncodeNumberKey(123.5, 1, a);
  EncodeNumberKey(123.5, 2, b);
  EXPECT_EQ(CompareNumberKeys(a, b, kNumberKeyLength), 0);
  EncodeNumberKey(123, 0, a);
  EncodeNumberKey(123, 2, b);
  EXPECT_EQ(CompareNumberKeys(a, b, kNumberKeyLength), 0);
}

// The order of number keys is the order of the numbers, zero between the
// negatives and the positives; descending tags reverse it.
TEST(NumberKeys, OrderFollowsTheNumbers) {
  std::mt19937 rng(7);
  std::vector<double> values = {0, -0.01, 0.01, -1, 1, -1000, 1000, 999.99, -999.99, 0.5, -0.5, 10, 100, 0.1};
  std::uniform_real_distribution<double> any(-1e7, 1e7);
  std::uniform_int_distribution<int> exp(-3, 9);
  for (int i = 0; i < 400; ++i) values.push_back(std::round(any(rng) / std::pow(10.0, exp(rng)) * 100) / 100);
  for (double x : values) {
    for (double y : values) {
      uint8_t a[kNumberKeyLength], b[kNumberKeyLength];
      EncodeNumberKey(x, 2, a);
      EncodeNumberKey(y, 2, b);
      const int want = (x > y) - (x < y);
      ASSERT_EQ(CompareNumberKeys(a, b, kNumberKeyLength), want) << x << " vs " << y;
      ASSERT_EQ(CompareFor('N', true)(a, b, kNumberKeyLength), -want);
    }
  }
}

TEST(DateKeys, BlankDateSortsAfterEveryDate) {
  uint8_t blank[kDateKeyLength], day[kDateKeyLength];
  EncodeDateKey(1e100, blank);
  EXPECT_EQ(DecodeDateKey(blank), 1e100);
  for (double julian : {0.0, 2415021.0, 2461383.0, 5373484.0}) {
    EncodeDateKey(julian, day);
    EXPECT_LT(CompareDateKeys(day, blank, 8), 0);
    EXPECT_GT(CompareFor('D', true)(day, blank, 8), 0);
  }
  EncodeDateKey(2461383.0, day);
  EXPECT_EQ(Hex(day, 8), "00 00 00 80 63 C7 42 41");
}

TEST(CharKeys, UnsignedBytesOverTheKeyLength) {
  const uint8_t a[] = {'A', 0, 'Z'}, b[] = {'A', 0x80, 'A'}, c[] = {'A', 0, 'Z', 'x'};
  EXPECT_LT(CompareCharKeys(a, b, 3), 0);
  EXPECT_EQ(CompareCharKeys(a, c, 3), 0);
  EXPECT_GT(CompareFor('C', true)(a, b, 3), 0);
  EXPECT_EQ(CompareFor('L', false), nullptr);
}

TEST(NodePage, EntriesAndTrailingPointer) {
  uint8_t page[mdx::kPageSize] = {};
  mdx::Node node(page, 50, mdx::ItemLength(50));
  std::string key(50, 'k');
  for (uint32_t i = 0; i < 18; ++i) {
    node.Set(i, i + 1, reinterpret_cast<const uint8_t*>(key.data()));
    node.SetCount(i + 1);
  }
  EXPECT_TRUE(node.IsLeaf());
  EXPECT_TRUE(node.CountValid(18));
  node.SetTrailing(77);
  EXPECT_EQ(mdx::Get32(page + 8 + 18 * 56), 77u);
  EXPECT_FALSE(node.IsLeaf());
  EXPECT_EQ(node.Pointer(17), 18u);
}

}  // namespace
}  // namespace mw::index
