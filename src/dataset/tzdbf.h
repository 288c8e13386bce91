// TTzDbf: the record set through which screens and printing use a table.
//
// One dataset owns one work area of the engine from Open to Close and
// selects it before every engine command, since other datasets move the
// engine's current slot in between.  Its current record is held in a
// record-set buffer laid out like the engine's field buffer.
//
// Navigation contract: after First/Last/Next/Prior the dataset either has a
// current record (the engine stands on it) or is empty (IsEmpty, EOF and BOF
// set).  Next on the last visible record sets EOF and keeps that record;
// Prior on the first sets BOF likewise.  Writes take a short lock only for
// the moment of writing; no lock is held while the user edits.  A Post,
// Delete or Restore that succeeds has its record and keys on the disk,
// except as bulk work (inside a dbf::BulkWrite, or on a table opened
// exclusively), which is flushed at its end (see dbf/engine.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/tzfield.h"
#include "dbf/engine.h"

namespace mw::dataset {

enum class TTableLanguage { tlOem, tlAnsi };
enum class TCreateIndex { ciNotFound, ciAlways, ciVerifyHeader, ciNever };
// Progress of building the production index: begin (with the caption
// "Indexing <index file>..."), one step per hundredth of each tag, end.
enum class TIndexProgress { ipBegin, ipStep, ipEnd };
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TDataEvent { deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deUpdateRecord, deUpdateState };

// "Dataset error: <code>" and the other texts of the component.
class EDatasetError : public std::runtime_error {
 public:
  EDatasetError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Thrown by an event handler to abandon an operation silently.
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// Receives the dataset's notifications (the data links of the controls).
class TTzDataObserver {
 public:
  virtual ~TTzDataObserver() = default;
  virtual void DataEvent(TDataEvent event, TTzField* field) = 0;
  // The dataset is going away: forget it (it is closed already).
  virtual void DataSetDestroying(TTzDbf* /*dataset*/) {}
};

struct TLocateOptions {
  bool case_insensitive = false;
  bool partial_key = false;
};

// Messages of the component (lock failures, "Could not create", field
// corrections).  The Qt layer shows them in a message box; tests read them.
using MessageSink = std::function<void(const std::string& text)>;
MessageSink SetMessageSink(MessageSink sink);
void ShowDatasetMessage(const std::string& text);

// How long a locked write keeps trying when no lock-failure handler is
// installed, so that another workstation's short lock does not cost a record.
unsigned LockPatienceMs();
void SetLockPatienceMs(unsigned ms);

class TTzDbf {
 public:
  explicit TTzDbf(std::string name = {});
  virtual ~TTzDbf();
  TTzDbf(const TTzDbf&) = delete;
  TTzDbf& operator=(const TTzDbf&) = delete;

  // --- properties ---
  std::string Name;
  std::vector<std::string> DbfFields;
  std::vector<std::string> IndexList;
  TTableLanguage TableLanguage = TTableLanguage::tlOem;
  bool ReadOnly = false;
  bool CreateIfNotFound = true;
  bool AutoFixRecCount = false;
  TCreateIndex CreateIndex = TCreateIndex::ciNotFound;
  bool ShowProgress = true;

  const std::string& DbfFileName() const { return file_name_; }
  void SetDbfFileName(const std::string& name);
  bool HideDeletedRecs() const { return hide_deleted_; }
  void SetHideDeletedRecs(bool on);
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool on);

  // --- events ---
  using TNotifyEvent = std::function<void(TTzDbf&)>;
  using LockFailed = std::function<void(TTzDbf&, bool& retry)>;
  TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit,
      BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll,
      OnNewRecord, BeforeRestore, AfterRestore;
  LockFailed OnALockFailedOnInsert, OnRLockFailedOnDelete, OnRLockFailedOnPost, OnRLockFailedOnRestore;
  std::function<void(const std::string& name, bool& can_make)> OnBeforeMakeIndex;
  std::function<void(const std::string& name)> OnAfterMakeIndex;
  // Shown as the "Indexing <file>..." window by the Qt layer while ShowProgress is set.
  std::function<void(TIndexProgress event, const std::string& caption)> OnIndexProgress;

  // --- open and close ---
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  TDataSetState State() const { return state_; }
  int WorkArea() const { return area_; }
  // The code page the open table keeps its text in (437 when closed).
  platform::CodePage TextCodePage() const;

  // --- navigation ---
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return empty_; }
  // The current record carries the deletion mark.
  bool Deleted() const { return !empty_ && active_ != nullptr && active_[0] != 0; }
  int64_t RecNo() const { return empty_ ? 0 : recno_; }
  void SetRecNo(int64_t n);
  uint32_t GetBookmark() const { return static_cast<uint32_t>(RecNo()); }
  void GotoBookmark(uint32_t bookmark) { SetRecNo(bookmark); }
  void Refresh();
  uint32_t RecordCount();
  // Records the filter lets through; *position (when given) is the current
  // record's place among them, 1 for the first, 0 when it is not among them.
  uint32_t GetFilteredCount(uint32_t* position = nullptr);

  // --- filter and search ---
  using FilterCallback = std::function<bool(TTzDbf&)>;
  void SetFilterToCB(FilterCallback callback);
  // The same, for a filter that passes only records whose character field
  // `key_field` holds the text key_value() returns (read at every step):
  // walks in record-number order then visit only the records that hold it
  // (KeyedRecords), each still read afresh and tested by the callback.
  void SetFilterToCB(FilterCallback callback, const std::string& key_field,
                     std::function<std::string()> key_value);
  bool Filtered() const { return static_cast<bool>(filter_); }
  bool Locate(const std::string& fields, const std::vector<std::string>& values, TLocateOptions options = {});
  bool Locate(const std::string& field, const std::string& value, TLocateOptions options = {}) {
    return Locate(field, std::vector<std::string>{value}, options);
  }
  // The result fields (";"-separated) of the first record whose fields equal
  // the values; empty when none.  The position does not change.
  std::vector<std::string> Lookup(const std::string& fields, const std::vector<std::string>& values,
                                  const std::string& result_fields);
  virtual bool Find(const std::string& key);
  virtual bool FindExact(const std::string& key);
  // Builds the index file `index_file` with the single tag DUMMY_TAG on the
  // expression, makes it the controlling order and goes to the first record.
  bool IndexOnOne(const std::string& expression, const std::string& index_file);

  // --- fields ---
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TTzField* Fields(int i) const { return fields_.at(static_cast<size_t>(i)).get(); }
  // By view: a filter asks by a literal once per record, which then needs
  // no string built.
  TTzField* FindField(std::string_view name) const;
  TTzField* FieldByName(std::string_view name) const;  // throws when missing

  // --- editing ---
  void Insert();
  void Append() { Insert(); }
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void Restore();
  bool Modified() const { return modified_; }

  // --- data links ---
  void AddObserver(TTzDataObserver* observer);
  void RemoveObserver(TTzDataObserver* observer);
  void Notify(TDataEvent event, TTzField* field = nullptr);

  // For the field objects: the buffer fields read (the engine's field
  // buffer while the filter runs) and the record-set buffer.
  const uint8_t* ActiveBuffer() const { return active_; }
  // While the filter runs, the engine decodes a field of the record under
  // test when the filter first touches it.
  void ReadyForFilter(int field_no) const {
    if (filtering_) DecodeForFilter(field_no);
  }
  // While the filter runs: a character field's bytes as stored, before the
  // filter first asks for it (dbf::StoredFieldForFilter); else nullptr.
  const char* StoredForFilter(int field_no, bool* translate) const {
    return filtering_ ? dbf::StoredFieldForFilter(area_, field_no, translate) : nullptr;
  }
  uint8_t* RecordBuffer() { return record_.data(); }
  uint8_t* EngineBuffer() const;
  void CheckEditable(const TTzField& field) const;
  void FieldChanged(TTzField* field);
  // Selects the dataset's work area; raises the engine error 1103 when closed.
  bool SelectArea(const char* operation) const;

 protected:
  // Opens, builds or rebuilds the production index at Open, as IndexList,
  // CreateIndex and the table's production-index mark decide.
  virtual void OpenProductionIndex();

 private:
  void CheckActive(const char* operation) const;
  void CheckBrowseMode();
  void CreateTable();
  void BuildFields();
  void CopyFromEngine();
  void SyncFromEngine();  // the engine's position becomes the current record
  void ResyncAfterWrite(uint32_t written);
  // Find (exact: FindExact) in the controlling order; a miss goes to the
  // last record.
  bool SearchIndex(const std::string& key, bool exact);
  bool LockedWrite(bool (*lock)(), bool (*write)(), const LockFailed& handler, const char* what);
  bool GoEngine(int64_t n);
  static bool FilterThunk(void* self, int area);
  void DecodeForFilter(int field_no) const;
  static uint32_t SkipHintThunk(void* self, uint32_t from, bool forward, uint32_t rec_count);
  // Gives the engine the skip hint when the filter names its key and the
  // order in force is record-number order; else takes it away.
  void InstallSkipHint();
  bool RecordNumberOrder() const;
  bool SkipHintInstalled() const { return hint_installed_; }
  void Scrolled();

  std::string file_name_;
  bool hide_deleted_ = false;
  bool exclusive_ = false;
  TDataSetState state_ = TDataSetState::dsInactive;
  int area_ = 0;
  std::vector<std::unique_ptr<TTzField>> fields_;
  // The field FindField found last and the name it was asked by.
  mutable std::string found_name_;
  mutable TTzField* found_field_ = nullptr;
  std::vector<uint8_t> record_;
  const uint8_t* active_ = nullptr;
  bool filtering_ = false;  // the filter callback is running
  int64_t recno_ = 0;
  int64_t recno_before_insert_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  bool empty_ = true;
  bool modified_ = false;
  FilterCallback filter_;
  std::string key_field_;
  std::function<std::string()> key_value_;
  bool record_number_order_ = true;
  bool hint_installed_ = false;
  std::vector<TTzDataObserver*> observers_;
};

// Parses one DbfFields line "name, type, length, decimals" and corrects it as
// the component does.  Returns false for a line without exactly three commas.
// *skip is set for type X (left out); *message receives the correction
// message when the definition had to change.
struct FieldLine {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};
bool ParseDbfFieldLine(const std::string& dataset_name, const std::string& line, FieldLine* out, bool* skip,
                       std::string* message);

}  // namespace mw::dataset
