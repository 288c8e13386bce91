#include "index/index_build_tree.h"

#include <algorithm>
#include <cstring>

#include "dbf/error.h"

namespace mw::index {
namespace {
constexpr size_t kOutputPages = 63;
constexpr uint32_t kBlocksPerPage = mdx::kPageSize / mdx::kBlockSize;
}  // namespace

TreeWriter::TreeWriter(MdxFile& file, std::string tag_name, size_t key_length, KeyCompare compare, bool unique)
    : file_(file),
      tag_name_(std::move(tag_name)),
      key_length_(key_length),
      item_length_(mdx::ItemLength(key_length)),
      per_node_(mdx::EntriesPerNode(key_length)),
      compare_(compare),
      unique_(unique),
      previous_(key_length) {}

bool TreeWriter::Start() {
  next_page_ = file_.NextPage("MakeIndex");
  output_first_ = next_page_;
  levels_.assign(1, Page(mdx::kPageSize, 0));
  output_.reserve(kOutputPages * mdx::kPageSize);
  return next_page_ != 0;
}

bool TreeWriter::FlushOutput() {
  if (output_.empty()) return true;
  int rc = file_.file->WriteAt(mdx::PageOffset(output_first_), output_.data(), output_.size());
  if (rc != 0) {
    dbf::RecordError(static_cast<uint16_t>(rc), "Error writing index file: " + file_.Describe(tag_name_) + " [MakeIndex]");
    return false;
  }
  output_first_ = next_page_;
  output_.clear();
  return true;
}

bool TreeWriter::Emit(Page& node, uint32_t* page) {
  *page = next_page_;
  next_page_ += kBlocksPerPage;
  output_.insert(output_.end(), node.begin(), node.end());
  std::fill(node.begin(), node.end(), 0);
  return output_.size() < kOutputPages * mdx::kPageSize || FlushOutput();
}

bool TreeWriter::Push(size_t level, uint32_t page, const uint8_t* key) {
  if (levels_.size() <= level) levels_.emplace_back(mdx::kPageSize, 0);
  {
    mdx::Node node = View(levels_[level]);
    if (node.Count() == per_node_) {
      // The last entry's pointer becomes the trailing pointer: the same bytes,
      // one entry fewer.  Its key stays behind as the unread copy.
      std::vector<uint8_t> last(node.Key(per_node_ - 1), node.Key(per_node_ - 1) + key_length_);
      node.SetCount(static_cast<uint32_t>(per_node_ - 1));
      uint32_t written = 0;
      if (!Emit(levels_[level], &written) || !Push(level + 1, written, last.data())) return false;
    }
  }
  mdx::Node node = View(levels_[level]);
  const uint32_t n = node.Count();
  node.Set(n, page, key);
  node.SetCount(n + 1);
  return true;
}

bool TreeWriter::Add(const uint8_t* key, uint32_t recno) {
  if (unique_ && have_previous_ && compare_(key, previous_.data(), key_length_) == 0) return true;
  std::memcpy(previous_.data(), key, key_length_);
  have_previous_ = true;
  mdx::Node leaf = View(levels_[0]);
  if (leaf.Count() == per_node_) {
    std::vector<uint8_t> last(leaf.Key(per_node_ - 1), leaf.Key(per_node_ - 1) + key_length_);
    uint32_t written = 0;
    if (!Emit(levels_[0], &written) || !Push(1, written, last.data())) return false;
  }
  mdx::Node fresh = View(levels_[0]);
  const uint32_t n = fresh.Count();
  fresh.Set(n, recno, key);
  fresh.SetCount(n + 1);
  ++entries_;
  return true;
}

bool TreeWriter::Finish(uint32_t* root) {
  uint32_t page = 0;
  if (!Emit(levels_[0], &page)) return false;
  for (size_t level = 1; level < levels_.size(); ++level) {
    mdx::Node node = View(levels_[level]);
    if (node.Count() == 0) continue;
    node.SetTrailing(page);
    if (!Emit(levels_[level], &page)) return false;
  }
  *root = page;
  return FlushOutput();
}

}  // namespace mw::index
