// Damaged index files that once made the engine read outside its buffers.
// Each must be searched, walked and changed within bounds, failing with an
// error or finding nothing; the sanitizer build proves the bounds.
#include "index/mdx_fixture.h"
#include "index/order.h"

namespace mw::testing {
namespace {

class IndexFuzzRegressTest : public MdxTest {
 protected:
  // Twelve records k00..k11 under the tag NAME on a 100-byte key: nine
  // entries fill a leaf, so the tree is a root over two leaves.  Returns the
  // index file's bytes and the root page; the table is left closed.
  std::string TwoLeafIndex(uint32_t* root) {
    CreateTable("t.dbf", {{"NAME", 'C', 100, 0}});
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({"k" + std::string(i < 10 ? "0" : "") + std::to_string(i)});
    AppendRows(rows);
    EXPECT_TRUE(index::MakeIndex({Tag("NAME", "name")}));
    EXPECT_TRUE(index::SetIndexTo());
    *root = OpenTagNamed("NAME").Root();
    dbf::USE("");
    return ReadBytes(Path("t.MDX"));
  }

  static index::mdx::Node NodeAt(std::string& file, uint32_t page) {
    return index::mdx::Node(reinterpret_cast<uint8_t*>(file.data()) + index::mdx::PageOffset(page), 100, 104);
  }
};

// The root's key for its first leaf claims more than the leaf holds, and the
// last leaf is empty: a search past the first leaf's entries steps into the
// empty leaf, finds nothing beyond it and must end at end of file.
TEST_F(IndexFuzzRegressTest, SearchPastAnEmptyLastLeafEndsAtEndOfFile) {
  dbf::QuietErrors quiet;  // failures are recorded, not raised
  uint32_t root_page = 0;
  std::string file = TwoLeafIndex(&root_page);
  index::mdx::Node root = NodeAt(file, root_page);
  ASSERT_EQ(root.Count(), 1u);
  const std::string high(100, 'z');
  root.Set(0, root.Pointer(0), reinterpret_cast<const uint8_t*>(high.data()));
  index::mdx::Node last = NodeAt(file, root.Trailing());
  last.SetCount(0);
  last.SetTrailing(0);
  WriteBytes(Path("t.MDX"), file);

  ASSERT_TRUE(dbf::USE(Path("t.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(index::SetIndexTo());
  ASSERT_TRUE(index::Set_Order_To(1));
  EXPECT_FALSE(index::Find("k5"));
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_FALSE(index::FindExact("k09"));
}

}  // namespace
}  // namespace mw::testing
