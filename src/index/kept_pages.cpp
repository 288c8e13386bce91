#include "index/kept_pages.h"

#include <algorithm>
#include <cstring>

namespace mw::index {

uint32_t KeptPages::SlotIndex::Find(uint32_t page) const {
  if (buckets_.empty() || page == 0) return kNone;
  const size_t mask = buckets_.size() - 1;
  for (size_t i = Home(page);; i = (i + 1) & mask) {
    const Bucket& b = buckets_[i];
    if (b.page == page) return b.slot;
    if (b.page == 0) return kNone;
  }
}

void KeptPages::SlotIndex::Grow() {
  std::vector<Bucket> old;
  old.swap(buckets_);
  buckets_.resize(old.empty() ? 64 : old.size() * 2);
  size_ = 0;
  for (const Bucket& b : old) {
    if (b.page != 0) Put(b.page, b.slot);
  }
}

void KeptPages::SlotIndex::Put(uint32_t page, uint32_t slot) {
  // At most half the buckets used, so that probes stay short.
  if ((size_ + 1) * 2 > buckets_.size()) Grow();
  const size_t mask = buckets_.size() - 1;
  size_t i = Home(page);
  while (buckets_[i].page != 0) i = (i + 1) & mask;
  buckets_[i] = Bucket{page, slot};
  ++size_;
}

void KeptPages::SlotIndex::Remove(uint32_t page) {
  if (buckets_.empty() || page == 0) return;
  const size_t mask = buckets_.size() - 1;
  size_t i = Home(page);
  while (buckets_[i].page != page) {
    if (buckets_[i].page == 0) return;
    i = (i + 1) & mask;
  }
  // Moves back each later entry of the run that its probe would no longer
  // reach across the hole.
  for (size_t j = (i + 1) & mask; buckets_[j].page != 0; j = (j + 1) & mask) {
    const size_t home = Home(buckets_[j].page);
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    buckets_[i] = buckets_[j];
    i = j;
  }
  buckets_[i] = Bucket{};
  --size_;
}

void KeptPages::SlotIndex::Clear() {
  std::fill(buckets_.begin(), buckets_.end(), Bucket{});
  size_ = 0;
}

uint8_t* KeptPages::Find(uint32_t page) {
  const uint32_t slot = index_.Find(page);
  return slot == SlotIndex::kNone ? nullptr : copies_[slot]->data();
}

std::shared_ptr<KeptPages::Page> KeptPages::Share(uint32_t page) {
  const uint32_t slot = index_.Find(page);
  if (slot == SlotIndex::kNone) return nullptr;
  // The reader is about to search the page: every line is asked for at
  // once, before taking the block's count waits for memory, so that the
  // search waits once rather than at each key it compares.
  const uint8_t* bytes = copies_[slot]->data();
  for (size_t at = 0; at < mdx::kPageSize; at += 64) __builtin_prefetch(bytes + at);
  return copies_[slot];
}

void KeptPages::Drop(uint32_t slot) {
  index_.Remove(kept_[slot].page);
  kept_[slot] = Kept{};
}

bool KeptPages::EvictOldest(std::deque<Queued>& queue, uint32_t* slot) {
  while (!queue.empty()) {
    const Queued q = queue.front();
    queue.pop_front();
    const uint32_t s = index_.Find(q.page);
    if (s == SlotIndex::kNone || kept_[s].serial != q.serial) continue;
    Drop(s);
    *slot = s;
    return true;
  }
  return false;
}

uint32_t KeptPages::TakeSlot() {
  uint32_t slot = 0;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else if (copies_.size() < max_pages_) {
    slot = static_cast<uint32_t>(copies_.size());
    copies_.push_back(std::make_shared<Page>());
    kept_.emplace_back();
  } else if (!EvictOldest(leaves_, &slot)) {
    EvictOldest(interior_, &slot);
  }
  // A reader still holds the block given up: the place gets a new one.
  if (copies_[slot].use_count() > 1) copies_[slot] = std::make_shared<Page>();
  return slot;
}

void KeptPages::Keep(uint32_t page, const uint8_t* bytes, bool interior) {
  if (max_pages_ == 0 || page == 0) return;
  uint32_t slot = index_.Find(page);
  if (slot == SlotIndex::kNone) {
    slot = TakeSlot();
    index_.Put(page, slot);
  }
  uint8_t* copy = copies_[slot]->data();
  if (copy != bytes) std::memcpy(copy, bytes, mdx::kPageSize);
  Kept& k = kept_[slot];
  k.page = page;
  k.interior = interior;
  k.serial = ++next_serial_;
  (interior ? interior_ : leaves_).push_back(Queued{page, k.serial});
}

void KeptPages::Update(uint32_t page, const uint8_t* bytes) {
  uint8_t* copy = Find(page);
  if (copy != nullptr && copy != bytes) std::memcpy(copy, bytes, mdx::kPageSize);
}

void KeptPages::Erase(uint32_t page) {
  const uint32_t slot = index_.Find(page);
  if (slot == SlotIndex::kNone) return;
  Drop(slot);
  free_.push_back(slot);
}

void KeptPages::Clear() {
  index_.Clear();
  leaves_.clear();
  interior_.clear();
  free_.clear();
  for (size_t slot = copies_.size(); slot > 0; --slot) {
    kept_[slot - 1] = Kept{};
    free_.push_back(static_cast<uint32_t>(slot - 1));
  }
}

}  // namespace mw::index
