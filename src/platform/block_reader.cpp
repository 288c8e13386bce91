#include "platform/block_reader.h"

#include <algorithm>

namespace mw::platform {
namespace {

// Below this a stretch is read on the caller's thread: starting helpers
// costs more than they save.
constexpr uint64_t kHelpedBytes = 4 << 20;
// Room for each helper to run well ahead: with only a block or two between
// them, helper and caller take turns waiting for each other, and each
// rewrites memory the other has just read (measured at 1M records: a count
// 40 ms with two slots a helper, 28-30 ms with eight or more).
constexpr size_t kSlotsPerHelper = 8;

}  // namespace

BlockReader::BlockReader(File& file, uint64_t offset, uint64_t length, size_t block_bytes, size_t wanted_helpers,
                         std::vector<std::vector<char>>* spare)
    : file_(file), offset_(offset), length_(length), block_bytes_(std::max<size_t>(1, block_bytes)), spare_(spare) {
  const size_t helpers = std::min<size_t>(wanted_helpers, std::thread::hardware_concurrency());
  const bool helped = helpers > 0 && length_ >= kHelpedBytes && Blocks() >= 2 * helpers;
  slots_.resize(helped ? helpers * kSlotsPerHelper + 1 : 1);
  for (Slot& slot : slots_) {
    if (spare_ == nullptr || spare_->empty()) break;
    slot.bytes = std::move(spare_->back());
    spare_->pop_back();
  }
  if (!helped) return;
  try {
    for (size_t h = 0; h < helpers; ++h) helpers_.emplace_back([this] { Helper(); });
  } catch (...) {
    // No thread to be had: the caller's thread reads every block.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : helpers_) t.join();
    helpers_.clear();
    stop_ = false;
    claimed_ = 0;
    slots_.resize(1);
    slots_[0].ready = false;
  }
}

BlockReader::~BlockReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : helpers_) t.join();
  if (spare_ == nullptr) return;
  for (Slot& slot : slots_) {
    if (!slot.bytes.empty()) spare_->push_back(std::move(slot.bytes));
  }
}

void BlockReader::Read(size_t block, Slot* slot) {
  const uint64_t at = static_cast<uint64_t>(block) * block_bytes_;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(block_bytes_, length_ - at));
  if (slot->bytes.size() < want) slot->bytes.resize(want);
  slot->got = 0;
  slot->rc = file_.ReadAt(offset_ + at, slot->bytes.data(), want, &slot->got);
}

bool BlockReader::Claim(size_t* block) {
  // A slot is free once the caller is done with the block that used it
  // before; one slot stays with the block the caller holds.
  if (stop_ || claimed_ >= Blocks() || claimed_ >= next_ + slots_.size() - 1) return false;
  *block = claimed_++;
  return true;
}

void BlockReader::ReadClaimed(std::unique_lock<std::mutex>& lock, size_t block) {
  Slot& slot = SlotOf(block);
  lock.unlock();
  Read(block, &slot);
  lock.lock();
  slot.block = block;
  slot.ready = true;
}

void BlockReader::Helper() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    size_t block = 0;
    if (!Claim(&block)) {
      if (stop_ || claimed_ >= Blocks()) return;
      ++helpers_waiting_;
      changed_.wait(lock);
      --helpers_waiting_;
      continue;
    }
    ReadClaimed(lock, block);
    changed_.notify_all();
  }
}

bool BlockReader::Next(const char** data, size_t* got, int* rc) {
  if (over_) return false;
  // next_ is read by the helpers: it changes under the lock while they run.
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (!helpers_.empty()) {
    lock.lock();
    // The block handed out last is done with: its slot goes back.
    if (next_ > 0) SlotOf(next_ - 1).ready = false;
    if (helpers_waiting_ > 0) changed_.notify_all();
  }
  if (next_ >= Blocks()) {
    over_ = true;
    return false;
  }
  Slot* slot = &SlotOf(next_);
  if (helpers_.empty()) {
    Read(next_, slot);
  } else {
    while (!(slot->ready && slot->block == next_)) {
      size_t block = 0;
      if (Claim(&block)) {
        // Rather than wait, read the first block nobody has taken: it is
        // this one when the helpers are behind, a later one otherwise.
        ReadClaimed(lock, block);
        continue;
      }
      changed_.wait(lock);
    }
  }
  *data = slot->bytes.data();
  *got = slot->got;
  *rc = slot->rc;
  const uint64_t at = static_cast<uint64_t>(next_) * block_bytes_;
  if (slot->rc != 0 || slot->got < std::min<uint64_t>(block_bytes_, length_ - at)) over_ = true;
  ++next_;
  return true;
}

}  // namespace mw::platform
