#include "dataset/tzdbf.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dataset/keyedrecords.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/lock.h"
#include "dbf/recordcodec.h"
#include "index/index_build.h"
#include "index/order.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/trim.h"

namespace mw::dataset {
namespace {

MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}

unsigned g_lock_patience_ms = 2000;

using platform::Trim;

std::vector<std::string> SplitFields(const std::string& fields) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= fields.size()) {
    size_t end = fields.find(';', start);
    if (end == std::string::npos) end = fields.size();
    std::string f = Trim(fields.substr(start, end - start));
    size_t blank = f.find(' ');
    if (blank != std::string::npos) f.erase(blank);
    out.push_back(f);
    start = end + 1;
  }
  return out;
}

// Turns engine failures that were not reported into the dataset's error.
[[noreturn]] void ThrowEngineError(int fallback) {
  int code = dbf::ErrorCode();
  if (code == 0) throw EDatasetError(fallback, "Dataset error: " + std::to_string(fallback));
  throw EDatasetError(code, "Dataset error: " + dbf::FetchErrorText());
}

// A number too wide for its field would be stored as '*' and read back as
// 0: the post is refused instead, and the record stays in edit.
void RefuseNumbersTooWide(const std::vector<std::unique_ptr<TTzField>>& fields, const uint8_t* record) {
  for (const auto& field : fields) {
    const dbf::FieldDef& f = field->Def();
    if (f.type != 'N' && f.type != 'F') continue;
    const double v = dbf::GetFieldNumber(f, record);
    if (dbf::NumberFits(v, f.length, f.decimals)) continue;
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.*f", dbf::NumberHasDouble(f) ? static_cast<int>(f.decimals) : 0, v);
    throw EDatasetError(0, dbf::NumberTooWideText(f, shown));
  }
}

// Character fields of a table kept in code page 437 take the plain forms
// of typographic look-alikes; a character the file's code page cannot
// hold, or text that those plain forms make too long, is refused before
// anything is written.
void StorableTextOnly(const std::vector<std::unique_ptr<TTzField>>& fields, uint8_t* record, platform::CodePage cp) {
  for (const auto& field : fields) {
    const dbf::FieldDef& f = field->Def();
    if (f.type != 'C') continue;
    const std::string text = dbf::GetFieldText(f, record);
    const std::string plain = StorableText(f.name, text, cp);
    if (plain == text) continue;
    const size_t used = plain.find_last_not_of(' ') + 1;  // 0 when all blank
    if (used > f.length) {
      throw EDatasetError(0, "Field '" + f.name + "' has " + std::to_string(used) +
                                 " characters once typographic marks are written plain; it holds " +
                                 std::to_string(f.length));
    }
    dbf::SetFieldText(f, record, plain.substr(0, used));
  }
}

}  // namespace

MessageSink SetMessageSink(MessageSink sink) {
  MessageSink prev = std::move(Sink());
  Sink() = std::move(sink);
  return prev;
}

void ShowDatasetMessage(const std::string& text) {
  if (Sink()) {
    Sink()(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

unsigned LockPatienceMs() { return g_lock_patience_ms; }
void SetLockPatienceMs(unsigned ms) { g_lock_patience_ms = ms; }

TTzDbf::TTzDbf(std::string name) : Name(std::move(name)) {}

TTzDbf::~TTzDbf() {
  try {
    if (Active()) Close();
  } catch (...) {
    // A destructor must not throw; the engine already reported the failure.
  }
  std::vector<TTzDataObserver*> copy = observers_;
  for (TTzDataObserver* o : copy) o->DataSetDestroying(this);
}

void TTzDbf::SetDbfFileName(const std::string& name) {
  bool was_open = Active();
  if (was_open) Close();
  std::string n = Trim(name);
  size_t slash = n.find_last_of('/');
  size_t dot = n.find_last_of('.');
  bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!n.empty() && !has_ext && n.back() != '.') n += ".dbf";
  file_name_ = n;
  if (was_open) Open();
}

void TTzDbf::SetExclusive(bool on) {
  if (on == exclusive_) return;
  bool was_open = Active();
  if (was_open) Close();
  exclusive_ = on;
  if (was_open) Open();
}

void TTzDbf::SetHideDeletedRecs(bool on) {
  hide_deleted_ = on;
  if (!Active() || !SelectArea("SetHideDeletedRecs")) return;
  if (!empty_) GoEngine(recno_);
  dbf::SetIgnoreDel(on);
  if (!empty_ && !dbf::RecordVisible()) {
    ResyncAfterWrite(static_cast<uint32_t>(recno_));
  } else if (!empty_) {
    CopyFromEngine();
  } else {
    First();
  }
  Notify(TDataEvent::deDataSetChange);
}

uint8_t* TTzDbf::EngineBuffer() const { return area_ ? dbf::FieldBuffer(area_) : nullptr; }

bool TTzDbf::SelectArea(const char* operation) const {
  if (area_ == 0 || !dbf::AreaInUse(area_)) {
    dbf::RecordError(1103, "Database is not open [" + Name + "." + operation + "]");
    return false;
  }
  dbf::Select(area_);
  return true;
}

void TTzDbf::CheckActive(const char* operation) const {
  if (!SelectArea(operation)) throw EDatasetError(1103, "Dataset error: 1103");
}

// --- open and close ----------------------------------------------------------------

void TTzDbf::CreateTable() {
  if (DbfFields.empty()) {
    ShowDatasetMessage("FieldList.Count is <= 0 trying to create a database");
    return;
  }
  std::vector<dbf::FieldSpec> specs;
  for (const std::string& line : DbfFields) {
    FieldLine f;
    bool skip = false;
    std::string message;
    if (!ParseDbfFieldLine(Name, line, &f, &skip, &message)) return;  // nothing is created
    if (skip) continue;
    if (!message.empty()) ShowDatasetMessage(message);
    specs.push_back({f.name, f.type, f.length, f.decimals});
  }
  dbf::QuietErrors quiet;
  bool raise = dbf::SetRaiseErrors(false);
  dbf::ClearError();
  dbf::CreateDbf(file_name_, specs, dbf::NewTableVersion());
  dbf::SetRaiseErrors(raise);
}

void TTzDbf::Open() {
  if (Active()) return;
  if (file_name_.empty()) throw EDatasetError(1404, "Missing DbfFilename property");
  if (BeforeOpen) BeforeOpen(*this);
  if (area_ == 0 || dbf::AreaInUse(area_)) {
    if (!dbf::Select(0)) ThrowEngineError(1401);
    area_ = dbf::SelectedArea();
  } else {
    dbf::Select(area_);
  }
  if (CreateIfNotFound && !platform::CurrentEnv()->FileExists(file_name_)) {
    CreateTable();
    if (!platform::CurrentEnv()->FileExists(file_name_)) ShowDatasetMessage("Could not create \"" + file_name_ + "\"");
    dbf::Select(area_);
  }
  std::string command = file_name_;
  if (exclusive_) command += " EXCLUSIVE";
  if (!Name.empty()) command += " ALIAS " + Name;
  dbf::UseOptions options;
  options.read_only = ReadOnly;
  options.translate_oem = TableLanguage == TTableLanguage::tlOem;
  options.auto_fix_rec_count = AutoFixRecCount;
  dbf::ClearError();
  if (!dbf::USE(command, nullptr, 0, options)) {
    area_ = 0;
    ThrowEngineError(1401);
  }
  OpenProductionIndex();
  dbf::Select(area_);
  dbf::SetIgnoreDel(hide_deleted_);
  BuildFields();
  record_.assign(dbf::RecSize(), 0);
  active_ = record_.data();
  state_ = TDataSetState::dsBrowse;
  if (filter_) dbf::Set_Filter_ToCB(&TTzDbf::FilterThunk, this);
  record_number_order_ = RecordNumberOrder();
  InstallSkipHint();
  First();
  if (AfterOpen) AfterOpen(*this);
  Notify(TDataEvent::deUpdateState);
}

void TTzDbf::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    state_ = TDataSetState::dsBrowse;  // pending changes are not written at close
  }
  if (dbf::AreaInUse(area_)) {
    dbf::Select(area_);
    dbf::USE("");
  }
  area_ = 0;
  hint_installed_ = false;
  fields_.clear();
  record_.clear();
  active_ = nullptr;
  state_ = TDataSetState::dsInactive;
  empty_ = eof_ = bof_ = true;
  recno_ = 0;
  if (AfterClose) AfterClose(*this);
  Notify(TDataEvent::deUpdateState);
}

void TTzDbf::BuildFields() {
  fields_.clear();
  const dbf::Table* t = dbf::TableIn(area_);
  for (size_t i = 0; i < t->fields.size(); ++i) {
    const dbf::FieldDef& d = t->fields[i];
    int no = static_cast<int>(i + 1);
    switch (d.type) {
      case 'C': fields_.push_back(std::make_unique<TTzStringField>(this, d, no)); break;
      case 'D': fields_.push_back(std::make_unique<TTzDateField>(this, d, no)); break;
      case 'L': fields_.push_back(std::make_unique<TTzBooleanField>(this, d, no)); break;
      case 'M': fields_.push_back(std::make_unique<TTzMemoField>(this, d, no)); break;
      default:
        if (d.decimals > 0) {
          fields_.push_back(std::make_unique<TTzFloatField>(this, d, no));
        } else {
          fields_.push_back(std::make_unique<TTzIntegerField>(this, d, no));
        }
    }
  }
}

TTzField* TTzDbf::FindField(const std::string& name) const {
  // Screens look fields up by name for every value they touch: compare in
  // place, without building an upper-case copy each time.
  size_t b = 0, e = name.size();
  while (b < e && (name[b] == ' ' || name[b] == '\t')) ++b;
  while (e > b && (name[e - 1] == ' ' || name[e - 1] == '\t')) --e;
  const size_t n = e - b;
  for (const auto& f : fields_) {
    const std::string& stored = f->FieldName();  // upper case
    if (stored.size() != n) continue;
    size_t i = 0;
    while (i < n && platform::AnsiUpper(name[b + i]) == stored[i]) ++i;
    if (i == n) return f.get();
  }
  return nullptr;
}

TTzField* TTzDbf::FieldByName(const std::string& name) const {
  TTzField* f = FindField(name);
  if (f == nullptr) throw EDatasetError(0, Name + ": Field '" + name + "' not found");
  return f;
}

// --- the current record --------------------------------------------------------------

void TTzDbf::CopyFromEngine() {
  std::memcpy(record_.data(), dbf::FieldBuffer(area_), record_.size());
  recno_ = dbf::TableIn(area_)->recno;
  active_ = record_.data();
}

void TTzDbf::SyncFromEngine() {
  const dbf::Table* t = dbf::TableIn(area_);
  if (t->eof || t->recno < 1) {
    empty_ = eof_ = bof_ = true;
    recno_ = 0;
    dbf::ClearRecord();
    CopyFromEngine();
    recno_ = 0;
    return;
  }
  empty_ = false;
  CopyFromEngine();
}

bool TTzDbf::GoEngine(int64_t n) {
  const dbf::Table* t = dbf::TableIn(area_);
  if (t->recno == n && !t->eof) return true;
  dbf::QuietErrors quiet;
  bool raise = dbf::SetRaiseErrors(false);
  bool ok = dbf::GO(n);
  dbf::SetRaiseErrors(raise);
  dbf::ClearError();
  return ok;
}

void TTzDbf::Scrolled() {
  if (AfterScroll) AfterScroll(*this);
  Notify(TDataEvent::deDataSetScroll);
}

void TTzDbf::First() {
  CheckActive("First");
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  dbf::GoTop();
  SyncFromEngine();
  bof_ = true;
  eof_ = empty_;
  Scrolled();
}

void TTzDbf::Last() {
  CheckActive("Last");
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  dbf::GoBottom();
  SyncFromEngine();
  eof_ = true;
  bof_ = empty_;
  Scrolled();
}

void TTzDbf::Next() {
  CheckActive("Next");
  CheckBrowseMode();
  if (eof_ || empty_) return;
  if (BeforeScroll) BeforeScroll(*this);
  GoEngine(recno_);
  dbf::SKIP(1);
  if (dbf::dEOF()) {
    GoEngine(recno_);  // stay on the last record
    eof_ = true;
    CopyFromEngine();
  } else {
    CopyFromEngine();
    bof_ = false;
  }
  Scrolled();
}

void TTzDbf::Prior() {
  CheckActive("Prior");
  CheckBrowseMode();
  if (bof_ || empty_) return;
  if (BeforeScroll) BeforeScroll(*this);
  GoEngine(recno_);
  int64_t from = recno_;
  dbf::SKIP(-1);
  if (dbf::dBOF() || dbf::dEOF()) {
    GoEngine(from);
    bof_ = true;
  } else {
    eof_ = false;
  }
  CopyFromEngine();
  Scrolled();
}

void TTzDbf::SetRecNo(int64_t n) {
  CheckActive("SetRecNo");
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  if (n >= 1 && n <= dbf::RecCount()) {
    GoEngine(n);
    SyncFromEngine();
    eof_ = bof_ = false;
  } else {
    Last();
    return;
  }
  Scrolled();
}

void TTzDbf::Refresh() {
  CheckActive("Refresh");
  CheckBrowseMode();
  if (empty_) {
    First();
    return;
  }
  GoEngine(recno_);
  dbf::SKIP(0);
  CopyFromEngine();
  Notify(TDataEvent::deDataSetChange);
}

uint32_t TTzDbf::RecordCount() {
  CheckActive("RecordCount");
  return dbf::RecCount();
}

uint32_t TTzDbf::GetFilteredCount() {
  CheckActive("GetFilteredCount");
  const dbf::Table* t = dbf::TableIn(area_);
  uint32_t count = 0;
  for (dbf::GoTop(); !t->eof; dbf::SKIP(1)) ++count;
  if (!empty_) GoEngine(recno_);
  return count;
}

// --- filter and search --------------------------------------------------------------

bool TTzDbf::FilterThunk(void* self, int /*area*/) {
  TTzDbf* ds = static_cast<TTzDbf*>(self);
  if (!ds->filter_) return true;
  // The callback reads the candidate straight from the engine's buffer.
  const uint8_t* saved = ds->active_;
  ds->active_ = dbf::FieldBuffer(ds->area_);
  bool pass = false;
  try {
    pass = ds->filter_(*ds);
  } catch (...) {
    ds->active_ = saved;
    throw;
  }
  ds->active_ = saved;
  return pass;
}

void TTzDbf::SetFilterToCB(FilterCallback callback) { SetFilterToCB(std::move(callback), {}, nullptr); }

void TTzDbf::SetFilterToCB(FilterCallback callback, const std::string& key_field,
                           std::function<std::string()> key_value) {
  filter_ = std::move(callback);
  key_field_ = filter_ && key_value ? key_field : std::string();
  key_value_ = filter_ ? std::move(key_value) : nullptr;
  if (!Active()) return;
  CheckActive("SetFilterToCB");
  dbf::Set_Filter_ToCB(filter_ ? &TTzDbf::FilterThunk : nullptr, filter_ ? this : nullptr);
  InstallSkipHint();
  if (!empty_ && GoEngine(recno_) && dbf::RecordVisible()) {
    CopyFromEngine();
    Notify(TDataEvent::deDataSetChange);
  } else {
    Last();
    Notify(TDataEvent::deDataSetChange);
  }
}

bool TTzDbf::RecordNumberOrder() const {
  if (!index::IndexIsOpen()) return true;
  const std::vector<index::TagDefinition> tags = index::OpenTagDefinitions();
  if (tags.empty()) return true;
  std::string key;
  for (char c : tags.front().key_expr) {
    if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key == "RECNO()";
}

void TTzDbf::InstallSkipHint() {
  if (!Active()) return;
  dbf::Select(area_);
  const bool usable = filter_ && key_value_ && record_number_order_ && FindField(key_field_) != nullptr &&
                      FindField(key_field_)->DataType() == 'C';
  dbf::Set_Skip_Hint(usable ? &TTzDbf::SkipHintThunk : nullptr, this);
  hint_installed_ = usable;
}

uint32_t TTzDbf::SkipHintThunk(void* self, uint32_t from, bool forward, uint32_t rec_count) {
  auto* ds = static_cast<TTzDbf*>(self);
  try {
    const dbf::Table* t = dbf::TableIn(ds->area_);
    const TTzField* field = ds->FindField(ds->key_field_);
    if (t == nullptr || field == nullptr) return from;
    return KeyedRecords::For(*t, field->Def(), ds->key_value_()).Nearest(*t, from, forward, rec_count);
  } catch (...) {
    return from;  // no narrowing: every record is tested
  }
}

void TTzDbf::OpenProductionIndex() {
  index::ProductionIndexOptions o;
  o.index_list = IndexList;
  switch (CreateIndex) {
    case TCreateIndex::ciNotFound: o.mode = index::CreateIndexMode::kNotFound; break;
    case TCreateIndex::ciAlways: o.mode = index::CreateIndexMode::kAlways; break;
    case TCreateIndex::ciVerifyHeader: o.mode = index::CreateIndexMode::kVerifyHeader; break;
    case TCreateIndex::ciNever: o.mode = index::CreateIndexMode::kNever; break;
  }
  o.before_make = OnBeforeMakeIndex;
  o.after_make = OnAfterMakeIndex;
  if (ShowProgress && OnIndexProgress) {
    o.progress_begin = [this](const std::string& caption) { OnIndexProgress(TIndexProgress::ipBegin, caption); };
    o.progress_step = [this] { OnIndexProgress(TIndexProgress::ipStep, {}); };
    o.progress_end = [this] { OnIndexProgress(TIndexProgress::ipEnd, {}); };
  }
  index::OpenProductionIndex(o);
}

bool TTzDbf::IndexOnOne(const std::string& expression, const std::string& index_file) {
  CheckActive("IndexOnOne");
  CheckBrowseMode();
  // A view keyed to a few records of the table orders just those: the file
  // is rebuilt by every print and read by no one else.
  dbf::Select(area_);
  const bool ok = index::IndexOnOne(expression, index_file, SkipHintInstalled());
  record_number_order_ = RecordNumberOrder();
  InstallSkipHint();
  First();
  return ok;
}

bool TTzDbf::Find(const std::string& key) { return SearchIndex(key, false); }
bool TTzDbf::FindExact(const std::string& key) { return SearchIndex(key, true); }

bool TTzDbf::SearchIndex(const std::string& key, bool exact) {
  CheckActive(exact ? "FindExact" : "Find");
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  const std::string text = key.substr(0, 100);
  const bool found = exact ? index::FindExact(text) : index::Find(text);
  dbf::Select(area_);
  if (!found) {
    // A miss leaves the engine at end of file: the dataset shows the last
    // record.  An empty key searches nothing and moves nothing.
    if (dbf::dEOF()) Last();
    return false;
  }
  SyncFromEngine();
  eof_ = bof_ = false;
  Scrolled();
  return true;
}

bool TTzDbf::Locate(const std::string& fields, const std::vector<std::string>& values, TLocateOptions options) {
  CheckActive("Locate");
  CheckBrowseMode();
  if (index::IndexIsOpen()) {
    // The controlling tag holds the key: the field names are not looked at.
    const std::string value = values.empty() ? std::string() : values.front();
    return SearchIndex(value, !options.partial_key);
  }
  const int64_t remembered = empty_ ? 0 : recno_;
  std::string opts = std::string(options.case_insensitive ? " NOCASE" : "") + (options.partial_key ? "" : " EXACT");
  std::vector<std::string> names = SplitFields(fields);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& value = i < values.size() ? values[i] : std::string();
    if (names[i].empty()) continue;
    if (dbf::LOCATE(names[i], value, opts)) {
      if (BeforeScroll) BeforeScroll(*this);
      SyncFromEngine();
      eof_ = bof_ = false;
      Scrolled();
      return true;
    }
  }
  if (remembered != 0) {
    GoEngine(remembered);
    CopyFromEngine();
  }
  return false;
}

std::vector<std::string> TTzDbf::Lookup(const std::string& fields, const std::vector<std::string>& values,
                                        const std::string& result_fields) {
  CheckActive("Lookup");
  std::vector<std::string> result;
  std::vector<std::string> names = SplitFields(fields);
  for (size_t i = 0; i < names.size() && result.empty(); ++i) {
    const std::string& value = i < values.size() ? values[i] : std::string();
    if (names[i].empty() || !dbf::LOCATE(names[i], value, " EXACT")) continue;
    const uint8_t* saved = active_;
    active_ = dbf::FieldBuffer(area_);
    for (const std::string& r : SplitFields(result_fields)) result.push_back(FieldByName(r)->AsString());
    active_ = saved;
  }
  if (!empty_) GoEngine(recno_);
  return result;
}

// --- editing -------------------------------------------------------------------------

void TTzDbf::CheckEditable(const TTzField&) const {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
    throw EDatasetError(0, "Dataset not in edit or insert mode");
  }
}

void TTzDbf::FieldChanged(TTzField* field) {
  modified_ = true;
  Notify(TDataEvent::deFieldChange, field);
}

void TTzDbf::CheckBrowseMode() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
}

void TTzDbf::Insert() {
  CheckActive("Insert");
  CheckBrowseMode();
  if (BeforeInsert) BeforeInsert(*this);
  recno_before_insert_ = empty_ ? 0 : recno_;
  dbf::ClearRecord();
  std::memcpy(record_.data(), dbf::FieldBuffer(area_), record_.size());
  active_ = record_.data();
  state_ = TDataSetState::dsInsert;
  modified_ = false;
  Notify(TDataEvent::deUpdateState);
  if (OnNewRecord) OnNewRecord(*this);
  modified_ = false;
  Notify(TDataEvent::deRecordChange);
  if (AfterInsert) AfterInsert(*this);
}

void TTzDbf::Edit() {
  CheckActive("Edit");
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  if (empty_) {
    Insert();
    return;
  }
  if (BeforeEdit) BeforeEdit(*this);
  state_ = TDataSetState::dsEdit;
  modified_ = false;
  Notify(TDataEvent::deUpdateState);
  if (AfterEdit) AfterEdit(*this);
}

namespace {

// A write's flush waits until its lock is released, so that another
// workstation waiting for the lock does not wait for the disk too; the
// write is reported as done only once it is flushed.
using FlushAfterUnlock = dbf::BulkWrite;

}  // namespace

bool TTzDbf::LockedWrite(bool (*lock)(), bool (*write)(), const LockFailed& handler, const char* what) {
  platform::Env* env = platform::CurrentEnv();
  const uint64_t start = env->TickMs();
  for (;;) {
    if (lock()) {
      bool ok = write();
      return ok;
    }
    if (handler) {
      bool retry = false;
      handler(*this, retry);
      dbf::Select(area_);
      if (retry) continue;
      return false;
    }
    // Another workstation holds the lock for the moment of its own write:
    // wait a little before giving up, so that the user's record is kept.
    if (env->TickMs() - start < LockPatienceMs()) {
      env->SleepMs(10);
      continue;
    }
    ShowDatasetMessage(std::string("Lock failed [") + what + "]");
    return false;
  }
}

void TTzDbf::ResyncAfterWrite(uint32_t written) {
  dbf::Select(area_);
  GoEngine(written);
  if (dbf::RecordVisible()) {
    // The record written is the current one, neither before nor beyond
    // the ends (an empty view's BOF/EOF must not outlive its first post).
    SyncFromEngine();
    eof_ = bof_ = false;
    return;
  }
  // The record just written is not in the view: move to a neighbour.
  dbf::Unlock();
  dbf::SKIP(1);
  if (dbf::dEOF()) {
    GoEngine(written);
    dbf::SKIP(-1);
    if (dbf::dBOF() && !dbf::RecordVisible()) dbf::GoTop();
  }
  SyncFromEngine();
  if (!empty_) eof_ = bof_ = false;
}

platform::CodePage TTzDbf::TextCodePage() const {
  const dbf::Table* t = dbf::TableIn(area_);
  return t != nullptr ? t->code_page : platform::CodePage::k437;
}

void TTzDbf::Post() {
  CheckActive("Post");
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  Notify(TDataEvent::deUpdateRecord);
  if (BeforePost) BeforePost(*this);
  RefuseNumbersTooWide(fields_, record_.data());
  if (TableLanguage == TTableLanguage::tlOem) StorableTextOnly(fields_, record_.data(), TextCodePage());
  dbf::Select(area_);
  const bool inserting = state_ == TDataSetState::dsInsert;
  uint32_t written = 0;
  bool ok = false;
  if (inserting) {
    record_[0] = 0;
    std::memcpy(dbf::FieldBuffer(area_), record_.data(), record_.size());
    if (!ReadOnly) {
      FlushAfterUnlock flush;
      ok = LockedWrite(dbf::ALock, dbf::APPEND, OnALockFailedOnInsert, "Insert");
      if (ok) written = static_cast<uint32_t>(dbf::RecNo());
      dbf::Unlock();
      ok = flush.Finish() && ok;
    }
  } else {
    if (empty_) throw EDatasetError(1403, "Dataset error: 1403");
    GoEngine(recno_);
    std::memcpy(dbf::FieldBuffer(area_), record_.data(), record_.size());
    FlushAfterUnlock flush;
    ok = LockedWrite(dbf::RLock, dbf::REPLACE, OnRLockFailedOnPost, "Post");
    if (ok) written = static_cast<uint32_t>(recno_);
    dbf::Unlock();
    ok = flush.Finish() && ok;
  }
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  if (ok) {
    ResyncAfterWrite(written);
  } else if (inserting && recno_before_insert_ != 0) {
    GoEngine(recno_before_insert_);
    SyncFromEngine();
  } else if (inserting) {
    First();
  } else {
    GoEngine(recno_);
    dbf::SKIP(0);
    CopyFromEngine();
  }
  Notify(TDataEvent::deUpdateState);
  Notify(TDataEvent::deDataSetChange);
  if (ok && AfterPost) AfterPost(*this);
}

void TTzDbf::Cancel() {
  CheckActive("Cancel");
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  if (BeforeCancel) BeforeCancel(*this);
  const bool inserting = state_ == TDataSetState::dsInsert;
  state_ = TDataSetState::dsBrowse;
  modified_ = false;
  int64_t back = inserting ? recno_before_insert_ : recno_;
  if (back != 0 && GoEngine(back)) {
    dbf::SKIP(0);
    SyncFromEngine();
  } else {
    dbf::ClearRecord();
    SyncFromEngine();
    if (inserting) First();
  }
  Notify(TDataEvent::deUpdateState);
  Notify(TDataEvent::deDataSetChange);
  if (AfterCancel) AfterCancel(*this);
}

void TTzDbf::Delete() {
  CheckActive("Delete");
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (empty_) throw EDatasetError(0, "Cannot perform this operation on an empty dataset");
  if (state_ == TDataSetState::dsEdit) Cancel();
  if (BeforeDelete) BeforeDelete(*this);
  dbf::Select(area_);
  GoEngine(recno_);
  FlushAfterUnlock flush;
  bool ok = LockedWrite(dbf::RLock, dbf::DeleteRec, OnRLockFailedOnDelete, "Delete");
  dbf::Unlock();
  ok = flush.Finish() && ok;
  if (ok) ResyncAfterWrite(static_cast<uint32_t>(recno_));
  Notify(TDataEvent::deDataSetChange);
  if (ok && AfterDelete) AfterDelete(*this);
}

void TTzDbf::Restore() {
  CheckActive("Restore");
  CheckBrowseMode();
  if (empty_) return;
  if (BeforeRestore) BeforeRestore(*this);
  dbf::Select(area_);
  GoEngine(recno_);
  FlushAfterUnlock flush;
  bool ok = LockedWrite(dbf::RLock, dbf::RecallRec, OnRLockFailedOnRestore, "Restore");
  dbf::Unlock();
  ok = flush.Finish() && ok;
  GoEngine(recno_);
  CopyFromEngine();
  Notify(TDataEvent::deDataSetChange);
  if (ok && AfterRestore) AfterRestore(*this);
}

// --- observers -----------------------------------------------------------------------

void TTzDbf::AddObserver(TTzDataObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TTzDbf::RemoveObserver(TTzDataObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TTzDbf::Notify(TDataEvent event, TTzField* field) {
  std::vector<TTzDataObserver*> copy = observers_;
  for (TTzDataObserver* o : copy) o->DataEvent(event, field);
}

}  // namespace mw::dataset
