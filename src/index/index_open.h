// Open index files: the open tags of a work area, SetIndexTo and closing,
// the key maker, and the hooks through which the shared-access protocol
// (semaphore file) and the order unit take part.
//
// An index is open for a work area from SetIndexTo until closing (explicit,
// by another SetIndexTo, by MakeIndex, or when the table closes).  Each open
// tag keeps its anchor (bytes 0-982 of its tag header page) in memory and
// writes it back when it changed.  Place 1 of the work area always holds the
// controlling tag.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/engine.h"
#include "index/expr.h"
#include "index/mdx_file.h"
#include "index/mdx_format.h"
#include "index/mdx_key.h"

namespace mw::index {

struct TagDefinition {
  std::string name;       // at most 10 characters; empty ends a list
  std::string key_expr;   // at most 220 characters
  std::string for_expr;   // empty: no FOR condition
  bool descending = false;
  bool unique = false;
};

// Computes the key of the current record of the current work area.
struct KeyMaker {
  CompiledExpr* expr = nullptr;
  char type = 'C';         // C, N or D
  size_t length = 0;       // key length in bytes
  bool oem = false;        // the table stores OEM text
  // Writes `length` bytes; a C result shorter than the key is padded with
  // blanks, a longer one cut.
  void Make(uint8_t* out) const;
};
// The key type for an expression result type: C, N (also for F) or D; 0 for
// L and M.
char KeyTypeOf(char result_type);
// Length of a C key for the current record: the length of the result, or
// the compiled length when the result is empty.
size_t CharKeyLength(CompiledExpr* expr);

struct OpenTag {
  OpenTag();
  uint64_t id = 0;             // never reused; stamps the descent path
  int tag_number = 0;          // entry in the tag table, 1-47
  uint32_t header_page = 0;
  std::string name;
  MdxFile* file = nullptr;     // the work area's index file
  std::array<uint8_t, mdx::kPageSize> anchor{};  // bytes 0-982 are the anchor
  ExprPtr key_expr;
  ExprPtr for_expr;            // only with a FOR condition
  char key_type = 'C';
  bool char_key = true;
  bool descending = false;
  bool unique = false;
  KeyCompare compare = nullptr;
  KeyMaker key_maker;
  size_t key_length = 0;
  size_t item_length = 0;
  size_t per_node = 0;
  // The key of the record the tag stands on, with a terminating zero.
  std::array<uint8_t, mdx::kMaxKeyLength + 1> current_key{};
  // Position in the tree (the order unit maintains these).
  std::array<uint8_t, mdx::kPageSize> node{};
  uint32_t node_page = 0;
  int entry = 0;
  uint32_t recno = 0;          // record of the entry stood on; 0: position unknown
  // The key and FOR result of the stored record while it is rewritten.
  std::array<uint8_t, mdx::kMaxKeyLength + 1> old_key{};
  bool old_passed = false;
  bool node_read = false;
  bool bof = true;
  bool eof = true;
  bool anchor_changed = false;

  uint32_t Root() const { return mdx::RootPage(anchor.data()); }
  bool HasFor() const { return for_expr != nullptr; }
  // A FOR tag whose non-empty mark is 0 holds no keys.
  bool KnownEmpty() const { return HasFor() && !mdx::NonEmpty(anchor.data()); }
  std::string Describe() const { return file->Describe(name); }
  mdx::Node NodeView(uint8_t* page) const { return mdx::Node(page, key_length, item_length); }
  // The current record's key into out (key_length bytes).
  void MakeKey(uint8_t* out) const;
  // True when the tag has no FOR condition or it holds for the current record.
  bool ForAccepts() const;
  // Reads a node of this tag, checking that its entry count fits the page.
  bool ReadNode(uint32_t page, uint8_t* buf) const;
  // The same check for a node read in place; false after recording 222.
  bool CountFits(const uint8_t* node) const;
};

// The index state of one work area, attached to the table engine's slot.
class IndexArea : public dbf::AreaIndex {
 public:
  explicit IndexArea(int area) : area_(area) {}
  ~IndexArea() override;

  int area() const { return area_; }
  std::unique_ptr<MdxFile> file;
  // Places 1-47 of open tags; place 1 holds the controlling tag.
  std::array<std::unique_ptr<OpenTag>, mdx::kMaxTags + 1> places;
  bool natural_order = false;
  bool logged_in = false;

  int OpenCount() const;
  OpenTag* Controlling() const { return places[1].get(); }
  // The open tag with that tag-table number, or nullptr.
  OpenTag* TagNumber(int n) const;
  // The open tag whose stored name equals name (upper-cased), or nullptr.
  OpenTag* TagNamed(const std::string& name) const;
  // Open tags in tag-table order.
  std::vector<OpenTag*> TagsInFileOrder() const;

  // Closes every tag, writes changed anchors and the header, closes the
  // file and logs out.  Returns false when a write failed.
  bool CloseAllTags();

  // --- dbf::AreaIndex: key order (order.cpp) ---
  bool HasOrder() override;
  uint32_t FirstInOrder() override;
  uint32_t LastInOrder() override;
  uint32_t NextInOrder() override;
  uint32_t PriorInOrder() override;
  void EnterRead() override;
  void LeaveRead() override;
  // --- dbf::AreaIndex: key maintenance (maintain.cpp) ---
  bool HasTags() override { return OpenCount() > 0; }
  bool BeginWrite() override;
  void EndWrite() override;
  void BeforeReplace() override;
  void AfterAppend() override;
  void AfterReplace() override;
  platform::File* TakeUnflushed(std::string* name) override;

 private:
  bool CloseTag(int place);
  int area_;
};

// The index state of a work area (0: the current one), or nullptr.
IndexArea* IndexAreaOf(int area = 0);

// Hooks of the shared-access protocol.  Each gets the work-area number and
// is called only for tables not opened exclusively.  Without an installed
// protocol every call succeeds and does nothing.
struct SharedAccessHooks {
  bool (*login)(int area) = nullptr;     // SetIndexTo, before opening the file
  void (*logout)(int area) = nullptr;    // the last tag of the work area closed
  bool (*enter_read)(int area) = nullptr;
  void (*leave_read)(int area) = nullptr;
};
void InstallSharedAccessHooks(const SharedAccessHooks& hooks);
const SharedAccessHooks& CurrentSharedAccessHooks();

// Hook of the order unit: positions place 1 on the first visible record in
// key order after an index opened.  Without one the work area goes to its
// first record (GoTop).
using PositionHook = void (*)(int area);
void InstallOpenPositionHook(PositionHook hook);

// The file an index name stands for: "MDX" added when there is no
// extension, the table's directory prepended when the name has no directory;
// empty name: the production index (table file with extension MDX).
std::string IndexFileName(const std::string& table_file, const std::string& name);
// The semaphore file beside a table: its extension replaced by "@S@".
std::string SemaphoreFileName(const std::string& table_file);

// Closes the current work area's indexes.
void CloseIndexes();
// Closes the indexes and opens the named index file (production index when
// empty) for the current work area.
bool SetIndexTo(const std::string& name = {});
// Re-reads the anchors of all open tags of a work area (0: the current one)
// after another process changed the index.
bool ReadAnchorNodes(int area = 0);

}  // namespace mw::index
