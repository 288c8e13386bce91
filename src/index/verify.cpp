#include "index/verify.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "dbf/error.h"
#include "dbf/workarea.h"
#include "index/index_build_scan.h"

namespace mw::index {
namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxFaults = 50;

using Key = std::vector<uint8_t>;

// Reads pages straight from the file (writes are write-through), checking
// each against damage before anything in it is used.
class PageReader {
 public:
  explicit PageReader(const OpenTag& tag) : tag_(tag) {
    if (tag.file->file->Size(&size_) != 0) size_ = 0;
  }
  bool Read(uint32_t page, uint8_t* buf, std::string* fault) {
    if (page < mdx::kHeaderSize / mdx::kBlockSize || mdx::PageOffset(page) + mdx::kPageSize > size_) {
      *fault = "page " + std::to_string(page) + " lies outside the file";
      return false;
    }
    if (!seen_.insert(page).second) {
      *fault = "page " + std::to_string(page) + " is reached twice";
      return false;
    }
    size_t got = 0;
    if (tag_.file->file->ReadAt(mdx::PageOffset(page), buf, mdx::kPageSize, &got) != 0 || got < mdx::kPageSize) {
      *fault = "page " + std::to_string(page) + " cannot be read";
      return false;
    }
    if (mdx::Get32(buf) > tag_.per_node) {
      *fault = "page " + std::to_string(page) + " claims " + std::to_string(mdx::Get32(buf)) + " entries";
      return false;
    }
    return true;
  }
  uint64_t pages() const { return seen_.size(); }

 private:
  const OpenTag& tag_;
  uint64_t size_ = 0;
  std::unordered_set<uint32_t> seen_;
};

class Walker {
 public:
  Walker(const OpenTag& tag, const std::function<bool(uint32_t, const uint8_t*)>& visit)
      : tag_(tag), reader_(tag), visit_(visit) {}
  // 1: went through, 0: stopped by the visitor, -1: damage.
  int Walk(uint32_t page, int depth) {
    if (depth > kMaxDepth) {
      fault = "tree deeper than " + std::to_string(kMaxDepth) + " levels";
      return -1;
    }
    uint8_t buf[mdx::kPageSize];
    if (!reader_.Read(page, buf, &fault)) return -1;
    const mdx::Node node = tag_.NodeView(buf);
    const uint32_t n = node.Count();
    if (node.IsLeaf()) {
      for (uint32_t i = 0; i < n; ++i) {
        if (!visit_(node.Pointer(i), node.Key(i))) return 0;
      }
      return 1;
    }
    for (uint32_t i = 0; i <= n; ++i) {
      const int r = Walk(i < n ? node.Pointer(i) : node.Trailing(), depth + 1);
      if (r != 1) return r;
    }
    return 1;
  }
  std::string fault;

 private:
  const OpenTag& tag_;
  PageReader reader_;
  const std::function<bool(uint32_t, const uint8_t*)>& visit_;
};

class TreeChecker {
 public:
  explicit TreeChecker(const OpenTag& tag) : tag_(tag), reader_(tag) {}

  TreeReport Run() {
    if (!tag_.KnownEmpty()) {
      Key greatest;
      Check(tag_.Root(), 1, nullptr, nullptr, true, &greatest);
    }
    report_.depth = leaf_depth_ < 0 ? 0 : leaf_depth_;
    report_.pages = reader_.pages();
    return std::move(report_);
  }

 private:
  void Fault(uint32_t page, const std::string& text) {
    if (report_.faults.size() < kMaxFaults) report_.faults.push_back("page " + std::to_string(page) + ": " + text);
  }
  int Cmp(const uint8_t* a, const uint8_t* b) const { return tag_.compare(a, b, tag_.key_length); }

  // Checks the keys of one node against each other and the bounds given by
  // the parent.
  void CheckKeys(uint32_t page, const mdx::Node& node, const uint8_t* lower, const uint8_t* upper, bool leaf) {
    for (uint32_t i = 0; i < node.Count(); ++i) {
      const uint8_t* key = node.Key(i);
      if (i > 0) {
        const int c = Cmp(node.Key(i - 1), key);
        if (c > 0) Fault(page, "entry " + std::to_string(i) + " is out of key order");
        if (c == 0 && leaf && tag_.unique) Fault(page, "unique tag holds a key twice");
      }
      if (lower != nullptr && Cmp(key, lower) < 0) Fault(page, "entry " + std::to_string(i) + " below its parent's range");
      if (upper != nullptr && Cmp(key, upper) > 0) Fault(page, "entry " + std::to_string(i) + " above its parent's key");
      if (leaf && node.Pointer(i) == 0) Fault(page, "entry " + std::to_string(i) + " names record 0");
    }
  }

  // Returns whether the subtree holds keys; *greatest receives its greatest.
  bool Check(uint32_t page, int depth, const uint8_t* lower, const uint8_t* upper, bool root, Key* greatest) {
    std::string fault;
    if (depth > kMaxDepth) {
      Fault(page, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
      return false;
    }
    uint8_t buf[mdx::kPageSize];
    if (!reader_.Read(page, buf, &fault)) {
      if (report_.faults.size() < kMaxFaults) report_.faults.push_back(fault);
      return false;
    }
    const mdx::Node node = tag_.NodeView(buf);
    const uint32_t n = node.Count();
    const bool leaf = node.IsLeaf();
    CheckKeys(page, node, lower, upper, leaf);
    if (leaf) {
      if (leaf_depth_ < 0) leaf_depth_ = depth;
      if (depth != leaf_depth_) Fault(page, "leaf at depth " + std::to_string(depth) + ", others at " + std::to_string(leaf_depth_));
      if (n == 0 && !root) Fault(page, "empty leaf below the root");
      report_.entries += n;
      if (n == 0) return false;
      greatest->assign(node.Key(n - 1), node.Key(n - 1) + tag_.key_length);
      return true;
    }
    // An interior node may be left with its trailing child alone after
    // removals; it still leads to keys.
    Key child_greatest;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* left = i > 0 ? node.Key(i - 1) : lower;
      if (Check(node.Pointer(i), depth + 1, left, node.Key(i), false, &child_greatest) &&
          Cmp(child_greatest.data(), node.Key(i)) != 0) {
        Fault(page, "entry " + std::to_string(i) + " is not the greatest key of its child");
      }
    }
    const uint8_t* left = n > 0 ? node.Key(n - 1) : lower;
    return Check(node.Trailing(), depth + 1, left, upper, false, greatest);
  }

  const OpenTag& tag_;
  PageReader reader_;
  TreeReport report_;
  int leaf_depth_ = -1;
};

struct Pair {
  Key key;
  uint32_t recno;
};

// The pairs the tag must hold, from the table, in (key, record) order.
bool ExpectedPairs(const OpenTag& tag, std::vector<Pair>* pairs) {
  RecordScan scan("Verify");
  Key key(tag.key_length);
  bool ok = scan.Run([&](uint32_t n) {
    if (!tag.ForAccepts()) return true;
    tag.MakeKey(key.data());
    pairs->push_back(Pair{key, n});
    return true;
  });
  auto less = [&tag](const Pair& a, const Pair& b) {
    const int c = tag.compare(a.key.data(), b.key.data(), tag.key_length);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  std::sort(pairs->begin(), pairs->end(), less);
  return ok;
}

void CompareWithTable(const OpenTag& tag, std::vector<Pair> found, TreeReport* report) {
  std::vector<Pair> expected;
  if (!ExpectedPairs(tag, &expected)) {
    report->faults.push_back("the table cannot be read");
    return;
  }
  auto cmp = [&tag](const Pair& a, const Pair& b) { return tag.compare(a.key.data(), b.key.data(), tag.key_length); };
  auto fault = [report](const std::string& text) {
    if (report->faults.size() < kMaxFaults) report->faults.push_back(text);
  };
  auto before = [&cmp](const Pair& a, const Pair& b) {
    const int c = cmp(a, b);
    return c != 0 ? c < 0 : a.recno < b.recno;
  };
  if (!tag.unique) {
    std::sort(found.begin(), found.end(), before);
    size_t i = 0, j = 0;
    while (i < expected.size() || j < found.size()) {
      if (i < expected.size() && (j == found.size() || before(expected[i], found[j]))) {
        fault("record " + std::to_string(expected[i++].recno) + " has no entry with its key");
      } else if (j < found.size() && (i == expected.size() || before(found[j], expected[i]))) {
        fault("entry for record " + std::to_string(found[j++].recno) + " does not match the record's key");
      } else {
        ++i;
        ++j;
      }
    }
    return;
  }
  // Unique: one entry per distinct key, naming one of the records with it.
  size_t j = 0;
  for (size_t i = 0; i < expected.size();) {
    size_t end = i + 1;
    while (end < expected.size() && cmp(expected[i], expected[end]) == 0) ++end;
    if (j < found.size() && cmp(expected[i], found[j]) == 0) {
      const bool named = std::any_of(expected.begin() + static_cast<long>(i), expected.begin() + static_cast<long>(end),
                                     [&](const Pair& p) { return p.recno == found[j].recno; });
      if (!named) fault("entry for record " + std::to_string(found[j].recno) + " does not match the record's key");
      ++j;
    } else {
      fault("record " + std::to_string(expected[i].recno) + " has no entry with its key");
    }
    i = end;
  }
  for (; j < found.size(); ++j) fault("entry for record " + std::to_string(found[j].recno) + " matches no record");
}

}  // namespace

bool LeafWalk(const OpenTag& tag, const std::function<bool(uint32_t, const uint8_t*)>& visit, std::string* fault) {
  if (tag.KnownEmpty()) return true;
  Walker walker(tag, visit);
  const int r = walker.Walk(tag.Root(), 1);
  if (r < 0 && fault != nullptr) *fault = walker.fault;
  return r >= 0;
}

bool RecordsInTagOrder(const std::string& tag_name, std::vector<uint32_t>* records) {
  records->clear();
  IndexArea* ia = IndexAreaOf();
  const OpenTag* tag = ia != nullptr ? ia->TagNamed(tag_name) : nullptr;
  if (tag == nullptr) {
    const dbf::Table* t = dbf::CurrentTable();
    dbf::RecordError(221, "Index not open. (DBF=" + (t ? t->file_name : std::string()) + ") [" + tag_name + "]");
    return false;
  }
  std::string fault;
  if (!LeafWalk(*tag, [records](uint32_t r, const uint8_t*) { records->push_back(r); return true; }, &fault)) {
    dbf::RecordError(222, "Invalid dBASE key expression or corrupted index file " + tag->Describe() + " (" + fault + ")");
    return false;
  }
  return true;
}

TreeReport VerifyTree(const OpenTag& tag) { return TreeChecker(tag).Run(); }

TreeReport VerifyTag(const OpenTag& tag) {
  TreeReport report = VerifyTree(tag);
  if (!report.faults.empty()) return report;
  std::vector<Pair> found;
  LeafWalk(tag, [&](uint32_t r, const uint8_t* k) {
    found.push_back(Pair{Key(k, k + tag.key_length), r});
    return true;
  });
  CompareWithTable(tag, std::move(found), &report);
  return report;
}

std::vector<std::string> VerifyOpenIndex() {
  std::vector<std::string> faults;
  IndexArea* ia = IndexAreaOf();
  if (ia == nullptr) return faults;
  for (OpenTag* tag : ia->TagsInFileOrder()) {
    for (const std::string& f : VerifyTag(*tag).faults) faults.push_back(tag->Describe() + ": " + f);
  }
  return faults;
}

}  // namespace mw::index
