// The dataset over one table: its settings, opening and closing, its fields
// and its observers (moving: tzdbf_move.cpp; searching: tzdbf_search.cpp;
// editing: tzdbf_edit.cpp).
#include "dataset/tzdbf.h"

#include <algorithm>
#include <cstdio>

#include "dbf/engine.h"
#include "dbf/error.h"
#include "index/index_build.h"
#include "index/order.h"
#include "platform/codepage.h"
#include "platform/engine_state.h"
#include "platform/trim.h"

namespace mw::dataset {
namespace {

struct DatasetMessages : platform::Engine::Piece {
  static constexpr platform::StatePiece kPiece = platform::StatePiece::kDatasetMessages;
  MessageSink sink;
  unsigned lock_patience_ms = 2000;
};

DatasetMessages& Messages() { return platform::TheEngine().Get<DatasetMessages>(); }
MessageSink& Sink() { return Messages().sink; }

using platform::Trim;

// Turns engine failures that were not reported into the dataset's error.
[[noreturn]] void ThrowEngineError(int fallback) {
  int code = dbf::ErrorCode();
  if (code == 0) throw EDatasetError(fallback, "Dataset error: " + std::to_string(fallback));
  throw EDatasetError(code, "Dataset error: " + dbf::FetchErrorText());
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

unsigned LockPatienceMs() { return Messages().lock_patience_ms; }
void SetLockPatienceMs(unsigned ms) { Messages().lock_patience_ms = ms; }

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
    if (!platform::CurrentEnv()->FileExists(file_name_)) {
      // Say why when the engine knows (a memo or index file left without
      // its table is not overwritten).
      const std::string why = dbf::ErrorCode() != 0 ? dbf::LastMessage() : std::string();
      ShowDatasetMessage("Could not create \"" + file_name_ + "\"" + (why.empty() ? "" : "\n" + why));
    }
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
  if (filter_) dbf::Set_Filter_ToCB(&TTzDbf::FilterThunk, this, true);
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
  found_field_ = nullptr;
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
  found_field_ = nullptr;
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

TTzField* TTzDbf::FindField(std::string_view name) const {
  // A filter asks for the same field by the same name once per record.
  if (found_field_ != nullptr && name == found_name_) return found_field_;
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
    if (i < n) continue;
    found_name_ = name;
    found_field_ = f.get();
    return f.get();
  }
  return nullptr;
}

TTzField* TTzDbf::FieldByName(std::string_view name) const {
  TTzField* f = FindField(name);
  if (f == nullptr) throw EDatasetError(0, Name + ": Field '" + std::string(name) + "' not found");
  return f;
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
