// The program's single descent path: the chain of nodes from a tag's root to
// one leaf (tree.h walks it).  Nodes on the path serve page reads of their
// file (PageCache) and page writes update them in place.  Index files that
// close tell the path to forget their pages.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "index/mdx_file.h"

namespace mw::index {

// A level's node is its own copy, or a page the file keeps (KeptPages),
// read in place: a search then copies nothing.  The level shares the kept
// block, so the bytes stay valid when the store gives the page up while the
// level still stands on it.  Whoever changes a node asks for Writable(),
// which copies a kept page first: the kept copy only ever takes what
// reached the file.
struct PathLevel {
  uint32_t page = 0;
  int index = 0;  // entry followed (interior: count = trailing pointer) or stood on (leaf)

  uint8_t* Bytes() { return kept_ ? kept_->data() : own_.data(); }
  uint8_t* Writable();
  // The node will be read into Bytes() (its own copy).
  uint8_t* Load();
  // The node is the kept page's block.
  void Borrow(std::shared_ptr<KeptPages::Page> kept) { kept_ = std::move(kept); }
  // Lets a kept block go (the level holds no page any more).
  void Drop() {
    page = 0;
    kept_.reset();
  }

 private:
  std::shared_ptr<KeptPages::Page> kept_;
  std::array<uint8_t, mdx::kPageSize> own_{};
};

class DescentPath final : public PageCache {
 public:
  uint8_t* Cached(const MdxFile& file, uint32_t page) override;

  // Empties the path and stamps it for the tag (its id) that descends in
  // that file.
  void Reset(const MdxFile* file, uint64_t tag_id);
  // No tag's position may rely on the path any more.
  void Forget();
  // Forget() when the path holds nodes of that file (it is closing).
  void ForgetFile(const MdxFile* file);
  bool Holds(uint64_t tag_id) const { return stamp_ != 0 && stamp_ == tag_id && depth_ > 0; }

  int Depth() const { return depth_; }
  PathLevel& At(int level) { return *levels_[static_cast<size_t>(level)]; }
  PathLevel& Leaf() { return At(depth_ - 1); }
  // A new deepest level (grows the path when needed); it may still hold the
  // page an earlier descent of the same file left there.
  PathLevel& Push();
  void Truncate(int depth) { depth_ = depth; }

 private:
  void DropPages();
  std::vector<std::unique_ptr<PathLevel>> levels_;
  int depth_ = 0;
  uint64_t stamp_ = 0;
  const MdxFile* file_ = nullptr;
};

DescentPath& Path();

}  // namespace mw::index
