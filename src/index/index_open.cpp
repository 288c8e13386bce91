// SetIndexTo, opening and closing tags, the key maker.
#include "index/index_open.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dbf/error.h"
#include "dbf/workarea.h"
#include "index/descent_path.h"
#include "index/rebuild_lock.h"
#include "platform/codepage.h"
#include "platform/engine_state.h"
#include "platform/write_behind.h"

namespace mw::index {
namespace {

struct OpenTags : platform::Engine::Piece {
  static constexpr platform::StatePiece kPiece = platform::StatePiece::kOpenTags;
  uint64_t next_tag_id = 0;
  PositionHook position_hook = nullptr;
};

OpenTags& Tags() { return platform::TheEngine().Get<OpenTags>(); }

constexpr int kAnchorLockAttempts = 200;
constexpr unsigned kAnchorLockWaitMs = 5;

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// Position of the extension's dot in the last path component, or npos.
size_t ExtensionDot(const std::string& file) {
  size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) return dot;
  for (size_t i = dot + 1; i < file.size(); ++i) {
    if (IsSeparator(file[i])) return std::string::npos;
  }
  return dot;
}

std::string ReplaceExtension(const std::string& file, const char* ext) {
  size_t dot = ExtensionDot(file);
  return (dot == std::string::npos ? file : file.substr(0, dot)) + "." + ext;
}

// Runs fn with the read registration of the shared protocol around it.
template <typename Fn>
auto UnderRead(int area, bool shared, Fn fn) {
  const SharedAccessHooks& h = CurrentSharedAccessHooks();
  const bool registered = shared && h.enter_read != nullptr && h.enter_read(area);
  auto result = fn();
  if (registered && h.leave_read != nullptr) h.leave_read(area);
  return result;
}

void CanonicalizeTexts(uint8_t* anchor) {
  mdx::SetTextField(anchor, mdx::kAncKeyExpr, mdx::CanonicalExpr(mdx::KeyExprText(anchor)));
  if (mdx::HasFor(anchor)) {
    mdx::SetTextField(anchor, mdx::kAncForExpr, mdx::CanonicalExpr(mdx::TextField(anchor, mdx::kAncForExpr)));
  }
}

// Compiles without reporting; nullptr when the text does not compile.
CompiledExpr* CompileQuietly(const std::string& text) {
  dbf::QuietErrors quiet;
  const uint16_t saved = dbf::ErrorCode();
  CompiledExpr* e = AssignExpr(text);
  if (e == nullptr) return nullptr;
  if (dbf::ErrorCode() != saved) dbf::ClearError();
  return e;
}

bool KeyLengthFits(char type, size_t length) {
  if (length < 1 || length > static_cast<size_t>(mdx::kMaxKeyLength)) return false;
  if (type == 'N') return length == kNumberKeyLength;
  if (type == 'D') return length == kDateKeyLength;
  return true;
}

// Opens tag-table entry `number`: 0, 217, 222 or 266.
int OpenOneTag(IndexArea& ia, int number, bool oem, std::unique_ptr<OpenTag>* out) {
  std::unique_ptr<OpenTag> tag(new (std::nothrow) OpenTag);
  if (!tag) return 217;
  const mdx::TagEntry entry = mdx::ReadTagEntry(ia.file->header.data(), number);
  // A tag header inside the file header can only come from damage.
  if (entry.header_page < mdx::kHeaderSize / mdx::kBlockSize) return 222;
  tag->tag_number = number;
  tag->header_page = entry.header_page;
  tag->name = entry.name;
  tag->file = ia.file.get();
  uint8_t* a = tag->anchor.data();
  if (ReadAnchorBytes(*ia.file, entry.header_page, a) != 0) return 222;
  CanonicalizeTexts(a);
  const std::string key_text = mdx::KeyExprText(a);
  if (key_text.empty()) return 222;
  tag->key_expr.reset(CompileQuietly(key_text));
  if (!tag->key_expr) return 222;
  const std::string for_text = mdx::ForExprText(a);
  if (!for_text.empty()) {
    tag->for_expr.reset(CompileQuietly(for_text));
    if (!tag->for_expr || tag->for_expr->type != 'L') return 222;
  }
  tag->key_type = KeyTypeOf(tag->key_expr->type);
  if (tag->key_type == 0) return 222;
  tag->char_key = tag->key_type == 'C';
  tag->key_length = mdx::KeyLength(a);
  if (!KeyLengthFits(tag->key_type, tag->key_length)) return 266;
  if (!mdx::AnchorSizesValid(a)) return 222;
  tag->item_length = mdx::ItemLength(tag->key_length);
  tag->per_node = mdx::EntriesPerNode(tag->key_length);
  tag->descending = mdx::IsDescending(a);
  tag->unique = mdx::IsUnique(a);
  tag->compare = CompareFor(tag->key_type, tag->descending);
  tag->key_maker = KeyMaker{tag->key_expr.get(), tag->key_type, tag->key_length, oem};
  *out = std::move(tag);
  return 0;
}

// Key length of a C tag for the blank record (the position after the last).
size_t BlankRecordKeyLength(const OpenTag& tag) {
  dbf::internal::WorkArea& a = dbf::internal::Cur();
  dbf::Table& t = *a.table;
  std::vector<uint8_t> buf(a.buf, a.buf + a.buf_size);
  std::vector<char> record = t.record;
  const int64_t recno = t.recno;
  const bool bof = t.bof, eof = t.eof;
  dbf::internal::PlaceAtEof(a);
  const size_t length = CharKeyLength(tag.key_expr.get());
  std::memcpy(a.buf, buf.data(), buf.size());
  t.record = std::move(record);
  t.recno = recno;
  t.bof = bof;
  t.eof = eof;
  return length;
}

void ReportOpenFailure(int code, const std::string& path) {
  const std::string where = path + " [OpenIndex/Set_Index_To]";
  switch (code) {
    case 217: dbf::RecordError(217, "Insufficient memory to open index: " + where); break;
    case 266: dbf::RecordError(266, "Incorrect key length: Must be 1 to 100. " + where); break;
    default: dbf::RecordError(222, "Invalid dBASE key expression or corrupted index file " + where); break;
  }
}

// Positions the work area and gives every tag its current key; 0 or 266.
int SettleTags(IndexArea& ia) {
  dbf::Table& t = *dbf::CurrentTable();
  dbf::internal::RefreshCount(t);
  if (t.rec_count == 0) {
    for (auto& tag : ia.places) {
      if (!tag) continue;
      tag->bof = tag->eof = true;
      std::fill(tag->current_key.begin(), tag->current_key.end(), 0);
      if (tag->char_key) std::memset(tag->current_key.data(), ' ', tag->key_length);
    }
    return 0;
  }
  for (auto& tag : ia.places) {
    if (tag && tag->char_key && BlankRecordKeyLength(*tag) != tag->key_length) return 266;
  }
  if (const PositionHook hook = Tags().position_hook; hook != nullptr) {
    hook(ia.area());
  } else {
    dbf::GoTop();
  }
  for (auto& tag : ia.places) {
    if (!tag) continue;
    tag->bof = tag->eof = false;
    std::fill(tag->current_key.begin(), tag->current_key.end(), 0);
    tag->MakeKey(tag->current_key.data());
  }
  return 0;
}

}  // namespace

// --- keys -------------------------------------------------------------------------

char KeyTypeOf(char result_type) {
  switch (result_type) {
    case 'C': return 'C';
    case 'N':
    case 'F': return 'N';
    case 'D': return 'D';
    default: return 0;
  }
}

size_t CharKeyLength(CompiledExpr* expr) {
  SetCurrentExpr(expr);
  const char* text = static_cast<const char*>(EvaluateCurrent());
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  return n > 0 ? n : expr->length;
}

void KeyMaker::Make(uint8_t* out) const {
  SetCurrentExpr(expr);
  const void* result = EvaluateCurrent();
  switch (type) {
    case 'C': {
      const char* text = static_cast<const char*>(result);
      size_t n = text != nullptr ? strnlen(text, length) : 0;
      if (n > 0) std::memcpy(out, text, n);
      if (oem) platform::AnsiToOem(reinterpret_cast<char*>(out), n);
      std::memset(out + n, ' ', length - n);
      break;
    }
    case 'D': EncodeDateKey(expr->number, out); break;
    default: EncodeNumberKey(expr->number, expr->decimals, out); break;
  }
}

OpenTag::OpenTag() : id(++Tags().next_tag_id) {}

void OpenTag::MakeKey(uint8_t* out) const { key_maker.Make(out); }

bool OpenTag::ForAccepts() const {
  if (!for_expr) return true;
  const void* r = Evaluate(for_expr.get());
  return r != nullptr && for_expr->logical != 0;
}

bool OpenTag::CountFits(const uint8_t* node) const {
  if (mdx::Get32(node) <= per_node) return true;
  dbf::RecordError(222, "Invalid dBASE key expression or corrupted index file " + Describe() + " [ReadNode]");
  return false;
}

bool OpenTag::ReadNode(uint32_t page, uint8_t* buf) const {
  bool from_file = false;
  if (!SeekAndRead(*file, name, page, buf, &from_file) || !CountFits(buf)) return false;
  if (from_file && file->keep_pages) file->pages.Keep(page, buf, !NodeView(buf).IsLeaf());
  return true;
}

// --- the work area's index state ---------------------------------------------------

IndexArea::~IndexArea() {
  try {
    CloseAllTags();
  } catch (...) {
    // Closing runs inside the table's close; the failure was recorded.
  }
}

int IndexArea::OpenCount() const {
  return static_cast<int>(std::count_if(places.begin(), places.end(), [](const auto& p) { return p != nullptr; }));
}

OpenTag* IndexArea::TagNumber(int n) const {
  for (const auto& p : places) {
    if (p && p->tag_number == n) return p.get();
  }
  return nullptr;
}

OpenTag* IndexArea::TagNamed(const std::string& name) const {
  const std::string wanted = mdx::StoredTagName(name);
  for (const auto& p : places) {
    if (p && p->name == wanted) return p.get();
  }
  return nullptr;
}

std::vector<OpenTag*> IndexArea::TagsInFileOrder() const {
  std::vector<OpenTag*> tags;
  for (const auto& p : places) {
    if (p) tags.push_back(p.get());
  }
  std::sort(tags.begin(), tags.end(), [](OpenTag* a, OpenTag* b) { return a->tag_number < b->tag_number; });
  return tags;
}

namespace {

// The anchor of a shared index is written under a lock of byte 0, so that no
// other process reads half of it.
bool WriteAnchorLocked(OpenTag& tag) {
  MdxFile& f = *tag.file;
  if (!f.shared) return WriteAnchor(f, tag.name, tag.header_page, tag.anchor.data());
  int rc = 0;
  for (int i = 0; i < kAnchorLockAttempts; ++i) {
    rc = f.file->LockRange(0, 1);
    if (rc == 0) break;
    platform::CurrentEnv()->SleepMs(kAnchorLockWaitMs);
  }
  if (rc != 0) {
    dbf::RecordError(static_cast<uint16_t>(rc), "Could not lock index for writing anchor node " + tag.Describe());
    return false;
  }
  bool ok = WriteAnchor(f, tag.name, tag.header_page, tag.anchor.data());
  rc = f.file->UnlockRange(0, 1);
  if (rc != 0) {
    dbf::RecordError(static_cast<uint16_t>(rc), "Could not unlock index after writing anchor node " + tag.Describe());
    return false;
  }
  return ok;
}

// Writes that waited for the end of bulk work, when the index closes
// without its table (the table's close flushes them first otherwise).
bool FlushBeforeClose(MdxFile& f) {
  if (!f.unflushed) return true;
  f.unflushed = false;
  const int rc = f.file->Flush();
  if (rc == 0) return true;
  dbf::RecordError(static_cast<uint16_t>(rc), "Error writing index file: " + f.name + " [CloseIndex]");
  return false;
}

}  // namespace

bool IndexArea::CloseTag(int place) {
  std::unique_ptr<OpenTag>& tag = places[static_cast<size_t>(place)];
  if (!tag) return true;
  bool ok = true;
  if (tag->anchor_changed) {
    ok = WriteAnchorLocked(*tag);
    tag->anchor_changed = false;
  }
  tag.reset();
  if (OpenCount() == 0 && file) {
    if (!file->FlushHeader("CloseIndex")) ok = false;
    if (!FlushBeforeClose(*file)) ok = false;
    Path().ForgetFile(file.get());
    file.reset();
    if (logged_in) {
      logged_in = false;
      if (CurrentSharedAccessHooks().logout != nullptr) CurrentSharedAccessHooks().logout(area_);
    }
  }
  return ok;
}

bool IndexArea::CloseAllTags() {
  dbf::QuietErrors quiet;
  natural_order = false;
  bool ok = true;
  for (int place = 1; place <= mdx::kMaxTags; ++place) ok = CloseTag(place) && ok;
  if (file) {
    ok = file->FlushHeader("CloseIndex") && ok;
    ok = FlushBeforeClose(*file) && ok;
    Path().ForgetFile(file.get());
    file.reset();
  }
  if (logged_in) {
    logged_in = false;
    if (CurrentSharedAccessHooks().logout != nullptr) CurrentSharedAccessHooks().logout(area_);
  }
  return ok;
}

IndexArea* IndexAreaOf(int area) { return dynamic_cast<IndexArea*>(dbf::IndexOf(area)); }

void InstallOpenPositionHook(PositionHook hook) { Tags().position_hook = hook; }

// --- names --------------------------------------------------------------------------

std::string IndexFileName(const std::string& table_file, const std::string& name) {
  const std::string n = dbf::internal::Trim(name);
  if (n.empty()) return ReplaceExtension(table_file, "MDX");
  std::string file = ExtensionDot(n) == std::string::npos ? n + ".MDX" : n;
  if (std::none_of(n.begin(), n.end(), IsSeparator)) {
    size_t slash = table_file.find_last_of('/');
    if (slash != std::string::npos) file = table_file.substr(0, slash + 1) + file;
  }
  return file;
}

std::string SemaphoreFileName(const std::string& table_file) { return ReplaceExtension(table_file, "@S@"); }

// --- open and close -------------------------------------------------------------------

void CloseIndexes() {
  const int area = dbf::SelectedArea();
  if (IndexArea* ia = IndexAreaOf(area)) {
    ia->CloseAllTags();
    dbf::AttachIndex(area, nullptr);
  }
}

namespace {

// Opens the file and all its tags into ia; 0 or the code already recorded.
bool OpenInto(IndexArea& ia, dbf::Table& t, const std::string& path) {
  const bool shared = !t.exclusive;
  const SharedAccessHooks& h = CurrentSharedAccessHooks();
  if (shared && h.login != nullptr) {
    if (!h.login(ia.area())) return false;
    ia.logged_in = true;
  }
  auto file = std::make_unique<MdxFile>();
  file->name = path;
  file->shared = shared;
  file->cache = &Path();
  file->keep_pages = true;
  int rc = platform::CurrentEnv()->OpenFile(
      path, t.read_only ? platform::Access::kReadOnly : platform::Access::kReadWrite,
      shared ? platform::Share::kDenyNone : platform::Share::kExclusive, platform::Disposition::kOpenExisting,
      &file->file);
  if (rc != 0) {
    dbf::RecordError(static_cast<uint16_t>(rc), "Unable to open index: " + path + " [OpenIndex/Set_Index_To]");
    return false;
  }
  // Pages written for records reach the file after those records.  The
  // same pages are written again and again while keys arrive: the more of
  // them wait, the fewer writes.
  dbf::internal::HoldWritesWhenExclusive(t, &file->file, platform::WriteBehindFile::kMaxWaiting);
  platform::DrainInOrder(t.file.get(), file->file.get());
  uint64_t size = 0;
  size_t got = 0;
  if (file->file->Size(&size) != 0 || size < mdx::kMinFileSize ||
      file->file->ReadAt(0, file->header.data(), file->header.size(), &got) != 0 || got < file->header.size()) {
    dbf::RecordError(222, "Unable to open index: " + path + " [OpenIndex/Set_Index_To]");
    return false;
  }
  ia.file = std::move(file);
  const int count = ia.file->header[mdx::kHdrTagCount];
  if (count > mdx::kMaxTags) {
    ReportOpenFailure(222, path);
    return false;
  }
  for (int n = 1; n <= count; ++n) {
    std::unique_ptr<OpenTag> tag;
    rc = UnderRead(ia.area(), shared, [&] { return OpenOneTag(ia, n, t.translate_oem, &tag); });
    if (rc != 0) {
      ReportOpenFailure(rc, path);
      return false;
    }
    ia.places[static_cast<size_t>(n)] = std::move(tag);
  }
  rc = SettleTags(ia);
  if (rc != 0) {
    ReportOpenFailure(rc, path);
    return false;
  }
  return true;
}

}  // namespace

bool SetIndexTo(const std::string& name) {
  dbf::ClearError();
  dbf::Table* t = dbf::internal::Need("SetIndexTo");
  if (t == nullptr) return false;
  const std::string path = IndexFileName(t->file_name, name);
  CloseIndexes();
  // A rebuild elsewhere has the file away or half made until it is done.
  IndexOpenLock open_lock("SetIndexTo");
  if (!open_lock.ok()) return false;
  if (!platform::CurrentEnv()->FileExists(path)) {
    dbf::RecordError(2, "SetIndexTo(" + path + ")");
    return false;
  }
  const int area = dbf::SelectedArea();
  dbf::AttachIndex(area, std::make_unique<IndexArea>(area));
  IndexArea& ia = *IndexAreaOf(area);
  bool ok = false;
  try {
    ok = OpenInto(ia, *t, path);
  } catch (...) {
    CloseIndexes();
    throw;
  }
  if (!ok) {
    // Keep the failure's code and message while the half-open state goes.
    const uint16_t code = dbf::ErrorCode();
    const std::string message = dbf::LastMessage();
    {
      dbf::QuietErrors quiet;
      CloseIndexes();
    }
    dbf::QuietErrors quiet;
    dbf::RecordError(code, message);
    return false;
  }
  return true;
}

bool ReadAnchorNodes(int area) {
  IndexArea* ia = IndexAreaOf(area);
  if (ia == nullptr) return true;
  for (auto& tag : ia->places) {
    if (!tag) continue;
    int rc = ReadAnchorBytes(*ia->file, tag->header_page, tag->anchor.data());
    if (rc != 0) {
      dbf::RecordError(static_cast<uint16_t>(rc), "Error reading index file:  " + tag->Describe() + " [ReadAnchorNodes]");
      return false;
    }
    CanonicalizeTexts(tag->anchor.data());
  }
  return true;
}

}  // namespace mw::index
