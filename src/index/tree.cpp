// The descent path and the cursor steps over one tag's tree.
#include "index/tree.h"

#include <cstring>

#include "dbf/error.h"
#include "index/expr_date.h"

namespace mw::index {

int PlaceOf(const OpenTag& tag) {
  if (IndexArea* ia = IndexAreaOf()) {
    for (size_t p = 1; p < ia->places.size(); ++p) {
      if (ia->places[p].get() == &tag) return static_cast<int>(p);
    }
  }
  return 0;
}

int SearchNode(const OpenTag& tag, const mdx::Node& node, const uint8_t* key, Toward mode) {
  int lo = 0, hi = static_cast<int>(node.Count());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c = tag.compare(key, node.Key(static_cast<size_t>(mid)), tag.key_length);
    const bool go_right = mode == Toward::kUpperBound ? c >= 0 : c > 0;
    if (go_right) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

namespace {

uint32_t ChildAt(const mdx::Node& node, int index) {
  return index < static_cast<int>(node.Count()) ? node.Pointer(static_cast<size_t>(index)) : node.Trailing();
}

// Reads a node onto the path as its new deepest level.
bool PushNode(OpenTag& tag, uint32_t page) {
  DescentPath& path = Path();
  if (path.Depth() >= kMaxTreeDepth) {
    dbf::RecordError(222, "Invalid dBASE key expression or corrupted index file " + tag.Describe() + " [GetNode]");
    return false;
  }
  if (page == 0) {
    dbf::RecordError(254, "Invalid Node Number (0) in DBF Area " + std::to_string(dbf::SelectedArea()) + ", Order " +
                              std::to_string(PlaceOf(tag)) + " " + tag.Describe() + " [GetNode]");
    return false;
  }
  PathLevel& level = path.Push();
  if (level.page == page) {
    // The same page as the last descent reached here, kept current.
    tag.node_read = true;
    return true;
  }
  level.Drop();
  // A page the file keeps is read in place (no copy per level), unless
  // another level of the path holds it: that copy serves reads first.
  MdxFile& file = *tag.file;
  std::shared_ptr<KeptPages::Page> kept;
  if (file.keep_pages && (file.cache == nullptr || file.cache->Cached(file, page) == nullptr)) {
    kept = file.pages.Share(page);
  }
  const bool read = kept ? tag.CountFits(kept->data()) : tag.ReadNode(page, level.Load());
  if (!read) {
    path.Truncate(path.Depth() - 1);
    return false;
  }
  if (kept) level.Borrow(std::move(kept));
  level.page = page;
  tag.node_read = true;
  return true;
}

// Descends from page to a leaf, appending the levels to the path.
bool DescendFrom(OpenTag& tag, uint32_t page, Toward how, const uint8_t* key) {
  for (;;) {
    if (!PushNode(tag, page)) return false;
    PathLevel& level = Path().Leaf();
    const mdx::Node node = tag.NodeView(level.Bytes());
    const int n = static_cast<int>(node.Count());
    int index = 0;
    switch (how) {
      case Toward::kFirst: index = 0; break;
      case Toward::kLast: index = node.IsLeaf() ? (n > 0 ? n - 1 : 0) : n; break;
      default: index = SearchNode(tag, node, key, how); break;
    }
    level.index = index;
    if (node.IsLeaf()) return true;
    page = ChildAt(node, index);
  }
}

// Climbs to the nearest level with a pointer beside the one followed and
// descends from it.  Leaves without entries below the root (damage, or a
// tree another program wrote) are passed over.
int Step(OpenTag& tag, bool forward) {
  DescentPath& path = Path();
  const int leaf_depth = path.Depth();
  int level = leaf_depth - 2;
  for (; level >= 0; --level) {
    PathLevel& p = path.At(level);
    const int n = static_cast<int>(tag.NodeView(p.Bytes()).Count());
    if (forward ? p.index < n : p.index > 0) break;
  }
  if (level < 0) return 0;
  PathLevel& p = path.At(level);
  p.index += forward ? 1 : -1;
  const uint32_t child = ChildAt(tag.NodeView(p.Bytes()), p.index);
  path.Truncate(level + 1);
  if (!DescendFrom(tag, child, forward ? Toward::kFirst : Toward::kLast, nullptr)) return -1;
  if (LeafCount(tag) == 0) {
    const int r = Step(tag, forward);
    if (r != 0) return r;
    // Nothing beyond the empty leaf: the tag keeps the entry it left, but
    // the path no longer leads there.
    path.Forget();
    return 0;
  }
  StandOnLeaf(tag);
  return 1;
}

}  // namespace

bool Descend(OpenTag& tag, Toward how, const uint8_t* key) {
  Path().Reset(tag.file, tag.id);
  return DescendFrom(tag, tag.Root(), how, key);
}

uint32_t LeafCount(OpenTag& tag) {
  // A step that found nothing past an empty leaf (damage) forgot the path.
  if (Path().Depth() == 0) return 0;
  return tag.NodeView(Path().Leaf().Bytes()).Count();
}

uint32_t LeafRecord(OpenTag& tag) {
  PathLevel& leaf = Path().Leaf();
  return tag.NodeView(leaf.Bytes()).Pointer(static_cast<size_t>(leaf.index));
}

const uint8_t* LeafKey(OpenTag& tag) {
  PathLevel& leaf = Path().Leaf();
  return tag.NodeView(leaf.Bytes()).Key(static_cast<size_t>(leaf.index));
}

void StandOnLeaf(OpenTag& tag) {
  PathLevel& leaf = Path().Leaf();
  const mdx::Node node = tag.NodeView(leaf.Bytes());
  tag.entry = leaf.index;
  tag.node_page = leaf.page;
  tag.recno = node.Pointer(static_cast<size_t>(leaf.index));
  std::memcpy(tag.current_key.data(), node.Key(static_cast<size_t>(leaf.index)), tag.key_length);
  tag.current_key[tag.key_length] = 0;
  tag.bof = tag.eof = false;
}

int StepForward(OpenTag& tag) {
  PathLevel& leaf = Path().Leaf();
  if (leaf.index + 1 < static_cast<int>(LeafCount(tag))) {
    ++leaf.index;
    StandOnLeaf(tag);
    return 1;
  }
  return Step(tag, true);
}

int StepBackward(OpenTag& tag) {
  PathLevel& leaf = Path().Leaf();
  if (leaf.index > 0 && LeafCount(tag) > 0) {
    --leaf.index;
    StandOnLeaf(tag);
    return 1;
  }
  return Step(tag, false);
}

}  // namespace mw::index

namespace mw::index {

bool StandAtSearchResult(OpenTag& tag, bool* past_end) {
  *past_end = false;
  PathLevel& leaf = Path().Leaf();
  const int n = static_cast<int>(LeafCount(tag));
  if (leaf.index < n) {
    StandOnLeaf(tag);
    return true;
  }
  if (n == 0 && Path().Depth() == 1) {
    *past_end = true;
    return true;
  }
  leaf.index = n > 0 ? n - 1 : 0;
  const int r = StepForward(tag);
  if (r < 0) return false;
  if (r == 0) *past_end = true;
  return true;
}

std::string KeyText(const OpenTag& tag, const uint8_t* key) {
  if (tag.key_type == 'C') {
    std::string text(reinterpret_cast<const char*>(key), tag.key_length);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  if (tag.key_type == 'D') {
    char stored[8];
    StoredFromJulian(DecodeDateKey(key), stored);
    return std::string(stored, 8);
  }
  // N: the digits with the point placed by the exponent.
  const int count = (key[1] >> 2) & 0x1F;
  if (count == 0) return "0";
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + ((key[2 + i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xF));
  const int point = key[0] - 0x34;
  std::string text;
  if (point <= 0) {
    text = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (point >= count) {
    text = digits + std::string(static_cast<size_t>(point - count), '0');
  } else {
    text = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return (key[1] & 0x80) ? "-" + text : text;
}

}  // namespace mw::index
