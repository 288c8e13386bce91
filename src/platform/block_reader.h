// Reading a long stretch of a file block by block, in file order, with
// later blocks read on helper threads while the caller works on this one.
//
// A scan of a large table spends much of its time copying the file's bytes
// out of the system's cache; the helpers do that copying beside the caller.
// Blocks are read by whoever is free: a caller that would otherwise wait for
// a helper reads a later block itself, so neither thread idles and a slow
// hand-over between threads costs no more than the caller's own read.  The
// blocks are handed out in file order and hold the bytes as they were when
// each was read: a scan that must see a later change reads that part again
// itself.  A short stretch is read on the caller's thread, one block at a
// time, as a plain loop would.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/env.h"

namespace mw::platform {

class BlockReader {
 public:
  // Reads [offset, offset + length) of file in blocks of block_bytes, with
  // up to `helpers` threads reading ahead (0: all on the caller's thread);
  // the file must not be written while the reader lives.  A helper pays
  // where the caller spends on each block about what its reading costs: a
  // caller that only glances at the bytes loses more to the hand-over.
  // spare (optional): buffers kept from an earlier reader, taken for the
  // blocks and given back (at most one a slot) when this reader ends, so
  // that a scan repeated often does not make and clear its memory anew.
  BlockReader(File& file, uint64_t offset, uint64_t length, size_t block_bytes, size_t helpers,
              std::vector<std::vector<char>>* spare = nullptr);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The next block: its bytes (valid until the next call), how many arrived
  // (fewer than asked where the file ended early) and the read's failure
  // code.  False when the stretch is over or an earlier block came back
  // failed or short: nothing after it is handed out.
  bool Next(const char** data, size_t* got, int* rc);

 private:
  struct Slot {
    std::vector<char> bytes;
    uint64_t block = 0;  // which block it holds
    size_t got = 0;
    int rc = 0;
    bool ready = false;
  };
  void Read(size_t block, Slot* slot);
  // Reads the first block nobody has taken, again and again, as slots come
  // free.
  void Helper();
  // Under mutex_: the block to read next, when one may be taken (its slot is
  // free); false otherwise.
  bool Claim(size_t* block);
  // Reads a block taken with Claim and marks it ready (takes mutex_).
  void ReadClaimed(std::unique_lock<std::mutex>& lock, size_t block);
  Slot& SlotOf(size_t block) { return slots_[block % slots_.size()]; }
  size_t Blocks() const { return static_cast<size_t>((length_ + block_bytes_ - 1) / block_bytes_); }

  File& file_;
  const uint64_t offset_;
  const uint64_t length_;
  const size_t block_bytes_;
  size_t next_ = 0;     // the block Next hands out next (under mutex_ while helpers run)
  size_t claimed_ = 0;  // blocks before it are read or being read (under mutex_)
  int helpers_waiting_ = 0;  // helpers asleep on changed_ (under mutex_)
  bool over_ = false;
  std::vector<Slot> slots_;
  std::vector<std::vector<char>>* const spare_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
};

}  // namespace mw::platform
