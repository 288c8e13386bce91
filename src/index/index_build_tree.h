// Writing a tag's tree bottom up from pairs in key order.
//
// One node is kept per level, starting with an empty leaf.  When the leaf is
// full, it is written and its page number with its last key becomes the next
// entry of the level above; a full interior node is written the same way,
// its last entry's pointer becoming its trailing pointer.  At the end the
// leaf is written, then each level's node upwards with its trailing pointer
// set to the page just written; the last page written is the root.  So every
// node is full except the last one of each level and all leaves lie at one
// depth.  Pages go to the end of the file through a buffer of 63 pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/mdx_file.h"
#include "index/mdx_key.h"

namespace mw::index {

class TreeWriter {
 public:
  TreeWriter(MdxFile& file, std::string tag_name, size_t key_length, KeyCompare compare, bool unique);
  // Takes the first page number; false after recording an error.
  bool Start();
  // Adds the next pair in order (unique tags skip a repeated key).
  bool Add(const uint8_t* key, uint32_t recno);
  bool Finish(uint32_t* root);
  uint64_t Entries() const { return entries_; }

 private:
  using Page = std::vector<uint8_t>;
  mdx::Node View(Page& p) { return mdx::Node(p.data(), key_length_, item_length_); }
  bool Emit(Page& node, uint32_t* page);
  bool Push(size_t level, uint32_t page, const uint8_t* key);
  bool FlushOutput();

  MdxFile& file_;
  std::string tag_name_;
  size_t key_length_;
  size_t item_length_;
  size_t per_node_;
  KeyCompare compare_;
  bool unique_;
  std::vector<Page> levels_;  // 0: the leaf
  std::vector<uint8_t> output_;
  uint32_t output_first_ = 0;
  uint32_t next_page_ = 0;
  std::vector<uint8_t> previous_;
  bool have_previous_ = false;
  uint64_t entries_ = 0;
};

}  // namespace mw::index
