#include "index/descent_path.h"

#include <cstring>

#include "platform/engine_state.h"

namespace mw::index {

namespace {

struct PathState : platform::Engine::Piece {
  static constexpr platform::StatePiece kPiece = platform::StatePiece::kDescentPath;
  DescentPath path;
};

}  // namespace

DescentPath& Path() { return platform::TheEngine().Get<PathState>().path; }

// Levels below the current depth keep the pages of earlier descents of the
// same file: writes keep them current, so the next descent can start from
// them instead of reading the root and the upper levels again.
uint8_t* DescentPath::Cached(const MdxFile& file, uint32_t page) {
  if (&file != file_ || page == 0) return nullptr;
  for (auto& level : levels_) {
    if (level->page == page) return level->Bytes();
  }
  return nullptr;
}

uint8_t* PathLevel::Writable() {
  if (kept_) {
    std::memcpy(own_.data(), kept_->data(), own_.size());
    kept_.reset();
  }
  return own_.data();
}

uint8_t* PathLevel::Load() {
  kept_.reset();
  return own_.data();
}

void DescentPath::DropPages() {
  for (auto& level : levels_) level->Drop();
}

void DescentPath::Reset(const MdxFile* file, uint64_t tag_id) {
  if (file != file_) DropPages();
  depth_ = 0;
  stamp_ = tag_id;
  file_ = file;
}

void DescentPath::Forget() {
  DropPages();
  depth_ = 0;
  stamp_ = 0;
  file_ = nullptr;
}

void DescentPath::ForgetFile(const MdxFile* file) {
  if (file_ == file) Forget();
}

PathLevel& DescentPath::Push() {
  if (static_cast<size_t>(depth_) == levels_.size()) {
    // Grown a block at a time, as deep trees are rare.
    for (int i = 0; i < 9; ++i) levels_.push_back(std::make_unique<PathLevel>());
  }
  PathLevel& level = *levels_[static_cast<size_t>(depth_++)];
  level.index = 0;
  return level;
}

}  // namespace mw::index
