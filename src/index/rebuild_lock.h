// Keeping the writers of a shared table away from an index being rebuilt,
// with the table's own lock ranges (dbf/lock.h):
//
//   A rebuild of the production index holds the table's file lock (the
//   append byte and every record range) from before the old file goes until
//   the new one is complete, so no other workstation can lock anything to
//   APPEND or REPLACE meanwhile.
//
//   A work area opens an index, and decides whether to build one, under the
//   append byte, which the rebuild's lock covers.  So it either opens the
//   old file before a rebuild begins (the rebuild then finds the file in use
//   and needs the table to itself) or waits until the new file is complete
//   and opens that one; it never goes on to write without the index because
//   the file was missing or held by the rebuild at that moment.
//
// Nothing happens for a table opened exclusively or with network locking
// switched off.
#pragma once

#include <string>

namespace mw::platform {
class File;
}

namespace mw::index {

// Held while the current work area opens or builds its index.  Waits while
// another workstation rebuilds the index, up to the semaphore's writer wait
// limit, then reports code 1202 (also with error reporting switched off: a
// work area left without its index would write past it).  Nests.
class IndexOpenLock {
 public:
  explicit IndexOpenLock(const char* operation);
  ~IndexOpenLock();
  IndexOpenLock(const IndexOpenLock&) = delete;
  IndexOpenLock& operator=(const IndexOpenLock&) = delete;
  bool ok() const { return ok_; }

 private:
  int area_ = 0;
  bool counted_ = false;
  bool ok_ = true;
};

// Held by MakeIndex while it replaces the production index of the current
// work area's shared table.  Take fails (code 225) when other workstations
// keep the table locked for longer than the semaphore's lock attempts.
class RebuildLock {
 public:
  RebuildLock() = default;
  ~RebuildLock() { Release(); }
  RebuildLock(const RebuildLock&) = delete;
  RebuildLock& operator=(const RebuildLock&) = delete;
  bool Take(const std::string& index_path);
  // Lets the lock go (closing the table lets it go as well: call this first).
  void Release();

 private:
  int area_ = 0;
  platform::File* file_ = nullptr;
};

}  // namespace mw::index
