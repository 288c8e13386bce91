// Sorting the (key, record number) pairs of a bulk build: by key with the
// tag's compare function, equal keys by record number.
//
// Pairs are collected in memory up to the run limit.  When the limit is
// reached the collected pairs are sorted and written as one run to a
// temporary file (prefix TZP); at the end the runs are merged, the smallest
// head taken each time (a run that continues the previous one in order is
// appended to it).  With a single run everything stays in memory.  Both
// ways give the same sequence, since (key, record number) is a total order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/mdx_key.h"
#include "platform/env.h"

namespace mw::index {

inline constexpr size_t kDefaultRunLimit = 8189;

// The run limit of new sorters (tests and benchmarks change it); returns the
// previous limit.
size_t SetSortRunLimit(size_t pairs);
size_t SortRunLimit();

class KeySorter {
 public:
  KeySorter(size_t key_length, KeyCompare compare);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Each returns 0 or an operating-system code of the temporary file (its
  // path is in TempPath()).
  int Add(const uint8_t* key, uint32_t recno);
  int Finish();
  // The next pair in order; false at the end or after an error (*rc).
  bool Next(const uint8_t** key, uint32_t* recno, int* rc);

  uint64_t Count() const { return count_; }
  size_t Runs() const { return runs_.size(); }
  const std::string& TempPath() const { return temp_path_; }

 private:
  struct Run {
    uint64_t offset = 0;     // next unread item in the file
    uint64_t remaining = 0;  // items not yet read into the buffer
    std::vector<uint8_t> buffer;
    size_t pos = 0;          // next item in the buffer
    size_t filled = 0;       // items in the buffer
  };
  const uint8_t* ItemKey(const uint8_t* item) const { return item + 4; }
  bool Less(const uint8_t* a, const uint8_t* b) const;
  void SortMemory();
  int SpillRun();
  int Refill(Run& run);
  const uint8_t* Head(size_t run) const;

  size_t key_length_;
  size_t item_;
  KeyCompare compare_;
  size_t limit_;
  std::vector<uint8_t> arena_;
  std::vector<const uint8_t*> order_;
  size_t next_in_memory_ = 0;
  uint64_t count_ = 0;
  std::string temp_path_;
  std::unique_ptr<platform::File> temp_;
  uint64_t temp_size_ = 0;
  std::vector<Run> runs_;
  std::vector<uint8_t> last_spilled_;  // the last item written to the file
  std::vector<size_t> heap_;  // run numbers, smallest head first
  std::vector<uint8_t> current_;
};

}  // namespace mw::index
