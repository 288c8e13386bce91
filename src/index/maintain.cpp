// Inserting and removing keys; AppendNewKey and CompareKeys; the write
// bracket of the work-area layer.
#include "index/maintain.h"

#include <cstring>
#include <vector>

#include "dbf/error.h"
#include "dbf/workarea.h"
#include "index/index_build_scan.h"
#include "index/semaphore.h"
#include "index/tree.h"

namespace mw::index {
namespace {

using KeyBuffer = std::array<uint8_t, mdx::kMaxKeyLength + 1>;

bool WriteLevel(OpenTag& tag, PathLevel& level) {
  return SeekAndWrite(*tag.file, tag.name, level.page, level.Writable());
}

// The flag is cleared only after a successful write, so an anchor whose write failed stays marked
// as changed.
bool WriteAnchorIfChanged(OpenTag& tag) {
  if (!tag.anchor_changed) return true;
  if (!WriteAnchor(*tag.file, tag.name, tag.header_page, tag.anchor.data())) return false;
  tag.anchor_changed = false;
  return true;
}

// Sets the header's page hint to one past the appended page; the header itself is only marked
// changed here and is written later (EndWrite flushes it).
bool NewPage(OpenTag& tag, const uint8_t* data, uint32_t* page) {
  if (!tag.file->AppendPage(data, page, tag.name)) return false;
  mdx::SetPageHint(tag.file->header.data(), *page + 1);
  tag.file->header_changed = true;
  return true;
}

// A node's entries laid out flat, item after item, while it is rebuilt.
struct Items {
  size_t item;
  std::vector<uint8_t> bytes;
  explicit Items(size_t item_length) : item(item_length) {}
  size_t Count() const { return bytes.size() / item; }
  void Add(const uint8_t* entry) { bytes.insert(bytes.end(), entry, entry + item); }
  // The item is zero-filled before the pointer and key go in, so bytes past key_length stay zero.
  void Add(uint32_t pointer, const uint8_t* key, size_t key_length) {
    const size_t at = bytes.size();
    bytes.resize(at + item, 0);
    mdx::Put32(bytes.data() + at, pointer);
    std::memcpy(bytes.data() + at + 4, key, key_length);
  }
  const uint8_t* At(size_t i) const { return bytes.data() + i * item; }
};

// Writes entries [from, to) of items and the trailing pointer into a
// zeroed page.
void Fill(uint8_t* page, const Items& items, size_t from, size_t to, uint32_t trailing) {
  // Layout: the count at offset 0, the entries from kNodeHeader on, then the trailing pointer
  // right after the last entry; with 3 entries it lands at kNodeHeader + 3 * item.
  std::memset(page, 0, mdx::kPageSize);
  mdx::Put32(page, static_cast<uint32_t>(to - from));
  if (to > from) std::memcpy(page + mdx::kNodeHeader, items.At(from), (to - from) * items.item);
  mdx::Put32(page + mdx::kNodeHeader + (to - from) * items.item, trailing);
}

// The node at `level` of the path had its child (the entry followed) split
// into the child's own page (greatest key left_key) and right_page.
bool AddSplitChild(OpenTag& tag, int level, uint32_t left_page, const uint8_t* left_key, uint32_t right_page) {
  DescentPath& path = Path();
  // The split reached above the root: a new root with one entry (left page and its greatest key)
  // and the right page as trailing pointer becomes the tag's root.
  if (level < 0) {
    uint8_t root[mdx::kPageSize] = {};
    mdx::Node node = tag.NodeView(root);
    node.SetCount(1);
    node.Set(0, left_page, left_key);
    node.SetTrailing(right_page);
    uint32_t page = 0;
    if (!NewPage(tag, root, &page)) return false;
    mdx::SetRootPage(tag.anchor.data(), page);
    tag.anchor_changed = true;
    return true;
  }
  PathLevel& lv = path.At(level);
  const mdx::Node node = tag.NodeView(lv.Writable());
  const size_t n = node.Count();
  const size_t idx = static_cast<size_t>(lv.index);
  Items items(tag.item_length);
  uint32_t trailing = node.Trailing();
  for (size_t i = 0; i < n; ++i) {
    // The followed entry is replaced by the left half, and the right half takes over that entry's
    // old key, which is still the greatest key under it.
    if (i == idx) {
      items.Add(left_page, left_key, tag.key_length);
      items.Add(right_page, node.Key(i), tag.key_length);
    } else {
      items.Add(node.Item(i));
    }
  }
  // The trailing child was split: the left half becomes a new last entry and the right half
  // becomes the trailing pointer.
  if (idx >= n) {
    items.Add(left_page, left_key, tag.key_length);
    trailing = right_page;
  }
  const size_t m = items.Count();
  if (m <= tag.per_node) {
    Fill(lv.Writable(), items, 0, m, trailing);
    return WriteLevel(tag, lv);
  }
  // Split: the entry at the middle turns into the left node's trailing
  // pointer, its key being the greatest of the left node's subtree.
  const size_t a = m / 2;
  KeyBuffer middle_key{};
  std::memcpy(middle_key.data(), items.At(a) + 4, tag.key_length);
  uint8_t right[mdx::kPageSize];
  Fill(right, items, a + 1, m, trailing);
  uint32_t new_page = 0;
  if (!NewPage(tag, right, &new_page)) return false;
  Fill(lv.Writable(), items, 0, a, mdx::Get32(items.At(a)));
  if (!WriteLevel(tag, lv)) return false;
  // The kept page is the left node; the split goes on one level up.
  return AddSplitChild(tag, level - 1, lv.page, middle_key.data(), new_page);
}

// Inserts (recno, key) at position p of the path's leaf.
bool InsertInLeaf(OpenTag& tag, size_t p, uint32_t recno, const uint8_t* key) {
  DescentPath& path = Path();
  const int level = path.Depth() - 1;
  PathLevel& lv = path.At(level);
  mdx::Node node = tag.NodeView(lv.Writable());
  const size_t n = node.Count();
  const size_t item = tag.item_length;
  if (n < tag.per_node) {
    // Shifts entries p to n-1, plus the 4-byte trailing word after them, one item to the right.
    std::memmove(node.Item(p + 1), node.Item(p), (n - p) * item + 4);
    std::memset(node.Item(p), 0, item);
    node.Set(p, recno, key);
    node.SetCount(static_cast<uint32_t>(n + 1));
    return WriteLevel(tag, lv);
  }
  Items items(item);
  for (size_t i = 0; i <= n; ++i) {
    if (i == p) items.Add(recno, key, tag.key_length);
    if (i < n) items.Add(node.Item(i));
  }
  // The upper half of the full leaf moves to a new right sibling; the new
  // key stays in the half where it belongs.
  const size_t keep = n - n / 2;
  const size_t split = p < keep ? keep + 1 : keep;
  uint8_t right[mdx::kPageSize];
  Fill(right, items, split, n + 1, 0);
  uint32_t new_page = 0;
  if (!NewPage(tag, right, &new_page)) return false;
  Fill(lv.Writable(), items, 0, split, 0);
  if (!WriteLevel(tag, lv)) return false;
  KeyBuffer left_key{};
  std::memcpy(left_key.data(), items.At(split - 1) + 4, tag.key_length);
  return AddSplitChild(tag, level - 1, lv.page, left_key.data(), new_page);
}

// The subtree below `level`'s followed entry has a new greatest key.
bool PropagateGreatest(OpenTag& tag, int level, const uint8_t* key) {
  // Where the followed entry is a stored entry, its key is overwritten and the walk stops; a
  // followed trailing pointer stores no key, so the walk goes on to the parent, and past the root
  // nothing is written.
  for (int l = level; l >= 0; --l) {
    PathLevel& lv = Path().At(l);
    mdx::Node node = tag.NodeView(lv.Writable());
    if (static_cast<uint32_t>(lv.index) < node.Count()) {
      std::memcpy(node.Item(static_cast<size_t>(lv.index)) + 4, key, tag.key_length);
      return WriteLevel(tag, lv);
    }
  }
  return true;
}

bool Abandon(OpenTag& tag, PathLevel& lv) {
  std::memset(lv.Writable(), 0, mdx::kPageSize);
  return WriteLevel(tag, lv);
}

// Writes the anchor only when the mark actually changes.
void MarkEmpty(OpenTag& tag) {
  if (mdx::NonEmpty(tag.anchor.data())) {
    mdx::SetNonEmpty(tag.anchor.data(), false);
    tag.anchor_changed = true;
  }
}

// A root without entries (one child) is replaced by that child.
bool CollapseRoot(OpenTag& tag) {
  uint8_t buf[mdx::kPageSize];
  std::memcpy(buf, Path().At(0).Bytes(), sizeof buf);
  uint32_t root = Path().At(0).page;
  bool changed = false;
  // Each round zeroes the old root page and reads its trailing child as the new root; the guard
  // bounds the rounds at kMaxTreeDepth.
  for (int guard = 0; guard < kMaxTreeDepth; ++guard) {
    const mdx::Node node = tag.NodeView(buf);
    if (node.IsLeaf() || node.Count() != 0) break;
    const uint32_t child = node.Trailing();
    std::memset(buf, 0, sizeof buf);
    if (!SeekAndWrite(*tag.file, tag.name, root, buf)) return false;
    if (!tag.ReadNode(child, buf)) return false;
    root = child;
    changed = true;
  }
  if (changed) {
    mdx::SetRootPage(tag.anchor.data(), root);
    tag.anchor_changed = true;
  }
  return true;
}

// The child followed at `level` was abandoned: take its pointer out.
bool RemoveChild(OpenTag& tag, int level) {
  PathLevel& lv = Path().At(level);
  mdx::Node node = tag.NodeView(lv.Writable());
  const size_t n = node.Count();
  const size_t idx = static_cast<size_t>(lv.index);
  const size_t item = tag.item_length;
  // A node left with no entries had only its trailing child, so the node itself is zeroed and its
  // parent loses it in turn, and an emptied root marks the tag empty.
  if (n == 0) {
    // It was the only child.
    if (!Abandon(tag, lv)) return false;
    if (level == 0) {
      MarkEmpty(tag);
      return true;
    }
    return RemoveChild(tag, level - 1);
  }
  if (idx >= n) {
    // The trailing child went: the last entry's pointer takes its place.
    KeyBuffer greatest{};
    std::memcpy(greatest.data(), node.Key(n - 1), tag.key_length);
    // After the count drops, the former last entry's pointer word is read as the trailing pointer;
    // the old trailing word is zeroed, and the node's new greatest key goes up.
    std::memset(node.Item(n), 0, 4);
    node.SetCount(static_cast<uint32_t>(n - 1));
    if (!WriteLevel(tag, lv)) return false;
    if (level > 0 && !PropagateGreatest(tag, level - 1, greatest.data())) return false;
  } else {
    // Shifts the later entries and the trailing word one item left, then zeroes the bytes past the
    // new trailing pointer.
    std::memmove(node.Item(idx), node.Item(idx + 1), (n - idx - 1) * item + 4);
    std::memset(node.Item(n - 1) + 4, 0, item);
    node.SetCount(static_cast<uint32_t>(n - 1));
    if (!WriteLevel(tag, lv)) return false;
  }
  // Only at the root can a node left without entries be collapsed.
  return level != 0 || CollapseRoot(tag);
}

// Removes the entry the path's leaf index stands on.
bool RemoveAtPath(OpenTag& tag) {
  DescentPath& path = Path();
  const int level = path.Depth() - 1;
  PathLevel& lv = path.At(level);
  mdx::Node node = tag.NodeView(lv.Writable());
  const size_t n = node.Count();
  const size_t i = static_cast<size_t>(lv.index);
  const size_t item = tag.item_length;
  if (n > 1) {
    std::memmove(node.Item(i), node.Item(i + 1), (n - i - 1) * item + 4);
    std::memset(node.Item(n - 1) + 4, 0, item);
    node.SetCount(static_cast<uint32_t>(n - 1));
    if (!WriteLevel(tag, lv)) return false;
    // Removing the last entry leaves the entry now at n-2 as the leaf's greatest key, which the
    // parents must take over.
    if (i == n - 1 && level > 0) return PropagateGreatest(tag, level - 1, node.Key(n - 2));
    return true;
  }
  // The only entry went: the leaf is zeroed and removed from its parent.
  if (!Abandon(tag, lv)) return false;
  if (level == 0) {
    MarkEmpty(tag);
    return true;
  }
  return RemoveChild(tag, level - 1);
}

// A unique tag lost the entry of a key: the lowest-numbered other record
// with that key that passes the FOR condition gets it.
bool Refill(OpenTag& tag, const uint8_t* key, uint32_t removed) {
  uint32_t other = 0;
  {
    RecordScan scan("CompareKeys", ReadsRecord(tag.key_expr.get()) || ReadsRecord(tag.for_expr.get()));
    KeyBuffer k{};
    // Returning false stops the scan at the first other record that passes the FOR condition and
    // has an equal key; other stays 0 when there is none, and then nothing is inserted.
    const bool ok = scan.Run([&](uint32_t n) {
      if (n == removed || !tag.ForAccepts()) return true;
      tag.MakeKey(k.data());
      if (std::memcmp(k.data(), key, tag.key_length) != 0) return true;
      other = n;
      return false;
    });
    if (!ok) return false;
  }
  return other == 0 || InsertKey(tag, other, key);
}

}  // namespace

bool InsertKey(OpenTag& tag, uint32_t recno, const uint8_t* key) {
  // The first key going into a FOR tag sets its non-empty mark.
  if (tag.HasFor() && !mdx::NonEmpty(tag.anchor.data())) {
    mdx::SetNonEmpty(tag.anchor.data(), true);
    tag.anchor_changed = true;
  }
  // A unique tag looks for the key itself; others go after equal keys.
  if (!Descend(tag, tag.unique ? Toward::kLowerBound : Toward::kUpperBound, key)) return false;
  const size_t p = static_cast<size_t>(Path().Leaf().index);
  bool ok = true;
  // In a unique tag an equal key already present keeps its record, and the call still succeeds.
  if (!(tag.unique && p < LeafCount(tag) && tag.compare(key, LeafKey(tag), tag.key_length) == 0)) {
    ok = InsertInLeaf(tag, p, recno, key);
  }
  Path().Forget();
  return ok && WriteAnchorIfChanged(tag);
}

bool RemoveKey(OpenTag& tag, uint32_t recno, const uint8_t* key, bool refill_unique) {
  // A FOR tag marked empty has nothing to remove.
  if (tag.KnownEmpty()) return true;
  bool past = false;
  if (!Descend(tag, Toward::kLowerBound, key) || !StandAtSearchResult(tag, &past)) {
    Path().Forget();
    return false;
  }
  bool key_seen = false;
  bool found = false;
  // Walks the entries with an equal key until the record is found; a unique tag holds one such
  // entry, so it stops after it.
  while (!past && tag.compare(key, tag.current_key.data(), tag.key_length) == 0) {
    key_seen = true;
    if (tag.recno == recno) {
      found = true;
      break;
    }
    if (tag.unique) break;
    const int s = StepForward(tag);
    if (s < 0) {
      Path().Forget();
      return false;
    }
    past = s == 0;
  }
  if (!found) {
    Path().Forget();
    // Not found counts as success only when a unique tag holds the key for another record, or when
    // a FOR tag lacks the key.
    return key_seen ? tag.unique : tag.HasFor();
  }
  const bool ok = RemoveAtPath(tag);
  Path().Forget();
  if (!ok || !WriteAnchorIfChanged(tag)) return false;
  return !refill_unique || !tag.unique || Refill(tag, key, recno);
}

namespace {

struct Added {
  OpenTag* tag;
  KeyBuffer key;
};

// Takes the keys of an append that failed out of the tags again.
void Rollback(const std::vector<Added>& added, uint32_t recno) {
  // Removes in reverse order without refilling, quietly, catching exceptions; the first failure
  // records 254 and stops.
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    bool ok = false;
    try {
      dbf::QuietErrors quiet;
      ok = RemoveKey(*it->tag, recno, it->key.data(), false);
    } catch (const dbf::EVelmorError&) {
      ok = false;
    }
    if (!ok) {
      dbf::RecordError(254, "Index file corrupted. " + it->tag->Describe() + " [AppendNewKey]");
      return;
    }
  }
}

}  // namespace

bool AppendNewKey() {
  IndexArea* ia = IndexAreaOf();
  dbf::Table* t = dbf::CurrentTable();
  if (ia == nullptr || t == nullptr) return true;
  const uint32_t recno = static_cast<uint32_t>(t->recno);
  std::vector<Added> added;
  for (auto& place : ia->places) {
    if (!place) continue;
    OpenTag& tag = *place;
    // current_key is set even for tags whose FOR condition rejects the record.
    Added a{&tag, {}};
    tag.MakeKey(a.key.data());
    std::memcpy(tag.current_key.data(), a.key.data(), tag.key_length);
    if (!tag.ForAccepts()) continue;
    bool ok = false;
    try {
      ok = InsertKey(tag, recno, a.key.data());
    } catch (const dbf::EVelmorError& e) {
      // The tag's error is recorded again after the rollback, which may have recorded its own, and
      // is then rethrown.
      Rollback(added, recno);
      dbf::QuietErrors quiet;
      dbf::RecordError(e.code(), e.what());
      throw;
    }
    if (!ok) {
      const uint16_t code = dbf::ErrorCode();
      const std::string message = dbf::LastMessage();
      Rollback(added, recno);
      // A 254 recorded by the rollback is kept; otherwise the insert's own error is recorded
      // again.
      if (dbf::ErrorCode() == code) {
        dbf::QuietErrors quiet;
        dbf::RecordError(code, message);
      }
      return false;
    }
    added.push_back(a);
  }
  return true;
}

// Uses old_key and old_passed from BeforeReplace: the old entry goes when it existed and the key
// changed or the record no longer passes, and a new entry comes when the record passes and the key
// changed or it did not pass before; an unchanged key that passes both times touches nothing.
bool CompareKeys() {
  IndexArea* ia = IndexAreaOf();
  dbf::Table* t = dbf::CurrentTable();
  if (ia == nullptr || t == nullptr) return true;
  const uint32_t recno = static_cast<uint32_t>(t->recno);
  for (auto& place : ia->places) {
    if (!place) continue;
    OpenTag& tag = *place;
    KeyBuffer key{};
    tag.MakeKey(key.data());
    const bool passes = tag.ForAccepts();
    const bool changed = std::memcmp(key.data(), tag.old_key.data(), tag.key_length) != 0;
    if (tag.old_passed && (changed || !passes) && !RemoveKey(tag, recno, tag.old_key.data())) {
      dbf::RecordError(254, "Record number " + std::to_string(recno) + " not found in index." + " " + tag.Describe() +
                                " [CompareKeys]");
      return false;
    }
    if (passes && (changed || !tag.old_passed) && !InsertKey(tag, recno, key.data())) return false;
    std::memcpy(tag.current_key.data(), key.data(), tag.key_length);
  }
  return true;
}

// --- the work-area layer's write bracket ------------------------------------------------

bool IndexArea::BeginWrite() {
  // When the semaphore lock fails, no changes of other processes are read in.
  if (!SetLockSemaphoreProc(area(), true)) return false;
  TakeInIndexChanges(area());
  return true;
}

void IndexArea::EndWrite() {
  // The header is flushed while the semaphore lock is still held, then the lock is released.
  if (file) file->FlushHeader("AppendNewKey");
  SetLockSemaphoreProc(area(), false);
}

// Must run before the record changes, as CompareKeys compares against these saved keys.
void IndexArea::BeforeReplace() {
  for (auto& tag : places) {
    if (!tag) continue;
    tag->MakeKey(tag->old_key.data());
    tag->old_passed = tag->ForAccepts();
  }
}

platform::File* IndexArea::TakeUnflushed(std::string* name) {
  // Hands the file out once: the flag is cleared, and the MdxFile keeps owning the returned file.
  if (!file || !file->unflushed) return nullptr;
  file->unflushed = false;
  *name = file->name;
  return file->file.get();
}

// The results are discarded; a failure stays only in the recorded error.
void IndexArea::AfterAppend() { AppendNewKey(); }
void IndexArea::AfterReplace() { CompareKeys(); }

}  // namespace mw::index
