// The engine's process-wide state, all of it in one Engine object.
//
// Every setting, registry and flag the engine (platform, dbf, index, dataset)
// keeps between calls is a piece listed in StatePiece below, one line each
// saying which file owns it.  The piece's struct stays private to that file;
// the Engine holds it, makes it with its defaults on first use and drops it
// at Reset, so that one ResetEngine() returns the whole engine to what a
// fresh process finds.  The Engine sits in the lowest layer so that every
// layer can reach its own pieces through it; it knows the higher layers'
// pieces only by their place in the list, never by their type, so no layer
// includes one above it.  Keep new state here, never in a static of its own
// (scripts/engine-statics checks it).
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace mw::platform {

// In layer order; Reset drops them from the last up.
enum class StatePiece : size_t {
  // platform
  kEnv,                // env_posix.cpp: the Env a test installed in place of the real one
  kLocale,             // locale.cpp: the locale, read from the system on first use
  // dbf
  kWorkAreas,          // open.cpp: the work areas, the current one, expression hooks, new-table version
  kErrors,             // error.cpp: the last error, report/raise switches, halt handler
  kLocks,              // lock.cpp: network locking and its retries
  kDates,              // datetext.cpp: date format, century, separators
  // index
  kExpressions,        // expr_api.cpp: memo result size, the current expression
  kSeek,               // order.cpp: Found() and SetNear
  kSortRuns,           // index_build_sort.cpp: pairs sorted in memory per run
  kBuild,              // index_build.cpp: progress callback, view-only scan
  kOpenTags,           // index_open.cpp: tag ids, the position hook
  kSharedAccess,       // shared_access.cpp: login/logout and read registration hooks
  kSemaphores,         // semaphore.cpp: each work area's semaphore state, the settings
  kRebuildLocks,       // rebuild_lock.cpp: each work area's open lock
  kPrivateDirs,        // private_index.cpp: temporary index directories still in use
  kDescentPath,        // descent_path.cpp: pages of the last descent
  // dataset
  kDatasetMessages,    // tzdbf.cpp: the message sink, lock patience
  kKeyedLists,         // keyedrecords.cpp: record lists by key
  kCount
};

class Engine {
 public:
  // Base of every piece: its struct derives from it and names its place
  // with `static constexpr StatePiece kPiece`.
  struct Piece {
    virtual ~Piece() = default;
    // Called on every piece (last first) before any is dropped, while all
    // are still there: where a piece holds open files it closes them the
    // way the engine does.
    virtual void BeforeReset() {}
  };

  // Makes the real Env first, so that it outlives the pieces that use it
  // when the process ends.
  Engine();
  // Drops the pieces as Reset does, without closing anything first: a
  // process that ends without closing its tables leaves them as they are.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The piece T, made with its defaults when first used or after a reset.
  // The making is kept out of line so that the lookup itself is inlined
  // where a walk asks for it once per record.
  template <class T>
  T& Get() {
    Piece* p = pieces_[static_cast<size_t>(T::kPiece)].get();
    if (p == nullptr) [[unlikely]] p = Make<T>();
    return static_cast<T&>(*p);
  }

  // Lets every piece close what it holds, then drops them all, the last
  // layer's first.  A failure while closing is raised after every piece
  // has been dropped.
  void Reset();

 private:
  template <class T>
  [[gnu::noinline]] Piece* Make() {
    std::unique_ptr<Piece>& p = pieces_[static_cast<size_t>(T::kPiece)];
    p = std::make_unique<T>();
    return p.get();
  }
  void DropAll();

  std::array<std::unique_ptr<Piece>, static_cast<size_t>(StatePiece::kCount)> pieces_;
};

// The one Engine of the process.  Inline: every engine call reaches for
// it, most several times.
inline Engine& TheEngine() {
  static Engine engine;
  return engine;
}
// TheEngine().Reset(): every test fixture starts and ends with it.
void ResetEngine();

}  // namespace mw::platform
