// Copies of index pages read, kept in memory while nobody else can have
// changed them (see MdxFile), up to a fixed number of pages.  When the store
// is full a new copy takes the place of the oldest leaf, and of the oldest
// interior node only when no leaf is left: every descent passes through the
// interior nodes, while searches over a large tag seldom read a leaf twice.
// (Emptying the whole store when full made every search after it read the
// upper levels of the tree again.)
//
// Each copy is a block of its own that a reader may share (Share): the
// descent path reads a kept node in place instead of copying it.  A block
// given up while shared stays with its reader, and the store takes a new
// block for the place, so a page fetched later never overwrites the bytes a
// reader still walks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "index/mdx_format.h"

namespace mw::index {

class KeptPages {
 public:
  using Page = std::array<uint8_t, mdx::kPageSize>;
  static constexpr size_t kMaxPages = 8192;
  explicit KeptPages(size_t max_pages = kMaxPages) : max_pages_(max_pages) {}

  // The kept copy of the page, or nullptr.
  uint8_t* Find(uint32_t page);
  // The kept copy's block itself, or nullptr: the holder reads what later
  // writes of ours bring (Update), and the bytes stay its own after the
  // store gives the copy up (eviction, Erase, Clear).
  std::shared_ptr<Page> Share(uint32_t page);
  // Keeps a copy of the page (replacing one kept already).
  void Keep(uint32_t page, const uint8_t* bytes, bool interior);
  // A kept copy of the page takes the bytes written to it.
  void Update(uint32_t page, const uint8_t* bytes);
  void Erase(uint32_t page);
  void Clear();
  size_t Size() const { return index_.Size(); }

 private:
  // Which copy holds a page: open addressing with linear probing, as every
  // descent asks it at each level (a node-based map cost a cache miss or
  // two per question).  Page 0, the file header, marks an empty bucket.
  class SlotIndex {
   public:
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t Find(uint32_t page) const;
    void Put(uint32_t page, uint32_t slot);  // the page is not there yet
    void Remove(uint32_t page);
    void Clear();
    size_t Size() const { return size_; }

   private:
    struct Bucket {
      uint32_t page = 0;
      uint32_t slot = 0;
    };
    size_t Home(uint32_t page) const { return (page * 0x9E3779B1u) & (buckets_.size() - 1); }
    void Grow();
    std::vector<Bucket> buckets_;
    size_t size_ = 0;
  };
  struct Kept {
    uint64_t serial = 0;  // which entry of the queues stands for this copy
    uint32_t page = 0;
    bool interior = false;
  };
  struct Queued {
    uint32_t page;
    uint64_t serial;
  };
  uint32_t TakeSlot();
  bool EvictOldest(std::deque<Queued>& queue, uint32_t* slot);
  void Drop(uint32_t slot);

  size_t max_pages_;
  std::vector<std::shared_ptr<Page>> copies_;
  std::vector<Kept> kept_;  // beside each copy
  std::vector<uint32_t> free_;
  SlotIndex index_;
  // Copies in the order kept, leaves and interior nodes apart; an entry
  // whose serial no longer matches names a copy since dropped.
  std::deque<Queued> leaves_, interior_;
  uint64_t next_serial_ = 0;
};

}  // namespace mw::index
