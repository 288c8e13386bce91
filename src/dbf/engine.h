// The table engine's work-area layer: xBase-style commands acting on the
// current work area of one process-wide engine.
//
// Cursor contract.  A work area with an open table is always in one of three
// positions: on a record (1 <= RecNo() <= record count, field buffer holds
// it, BOF and EOF clear); at end of file (RecNo() = record count + 1, blank
// field buffer, EOF set); or on an empty table (BOF and EOF set).  GO moves
// to any record, visible or not; GoTop, GoBottom and SKIP move only over
// visible records (not hidden as deleted, passing the filter).  Every
// failure records a code and message in the error state (error.h) and leaves
// the position as it was unless the command says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"

namespace mw::dbf {

inline constexpr int kWorkAreas = 35;       // slots 1..35
inline constexpr int kCallerWorkAreas = 33; // 34 and 35 are the engine's own

// Filter callback: gets the context and the work-area number; true passes.
using FilterCallback = bool (*)(void* context, int work_area);
// Called after every change of the current record of a work area.
using RecordChangeHook = std::function<void(int work_area)>;

// What the index engine attaches to a work area.  The table engine calls it
// to move in key order and to keep keys current; it knows nothing else of it.
class AreaIndex {
 public:
  virtual ~AreaIndex() = default;
  // True while an index order controls navigation.
  virtual bool HasOrder() = 0;
  // Record numbers in key order; 0 when there is none (or after an error).
  virtual uint32_t FirstInOrder() = 0;
  virtual uint32_t LastInOrder() = 0;
  virtual uint32_t NextInOrder() = 0;   // after the current record
  virtual uint32_t PriorInOrder() = 0;  // before the current record
  // Bracket a movement in key order (GoTop, GoBottom, SKIP), so that other
  // processes do not change the index in the middle of it.
  virtual void EnterRead() = 0;
  virtual void LeaveRead() = 0;
  // Key maintenance around APPEND and REPLACE.  BeginWrite comes first and
  // may refuse (an error is recorded; nothing is written); EndWrite follows
  // every BeginWrite that succeeded, whether the record was written or not.
  // BeforeReplace runs with the stored record in the field buffer,
  // AfterReplace/AfterAppend with the record as written.
  virtual bool HasTags() = 0;
  virtual bool BeginWrite() = 0;
  virtual void EndWrite() = 0;
  virtual void BeforeReplace() = 0;
  virtual void AfterAppend() = 0;
  virtual void AfterReplace() = 0;
  // The index file when it was written since its last flush, with its name
  // for messages; it then counts as flushed, the caller flushing it at once.
  // nullptr when there is nothing to flush.
  virtual platform::File* TakeUnflushed(std::string* /*name*/) { return nullptr; }
};

// Operation hooks the expression unit installs, so that filters by
// expression work without the table engine depending on it.
struct ExprHooks {
  void* (*compile)(const std::string& text) = nullptr;
  void (*release)(void* expr) = nullptr;
  // Evaluates a logical expression against the current record.
  bool (*evaluate_logical)(void* expr) = nullptr;
};
void InstallExprHooks(const ExprHooks& hooks);
const ExprHooks& CurrentExprHooks();

struct UseOptions {
  bool read_only = false;
  bool translate_oem = false;      // TableLanguage tlOem
  bool auto_fix_rec_count = false; // record count from the file size at open
};

// --- work areas -----------------------------------------------------------
bool Select(int n);       // 1-33, or 0 for the first free one
int SelectedArea();       // the current slot
bool AreaInUse(int n);
// Opens "<file>[ EXCLUSIVE][ ALIAS <name>]" in the current slot; an empty
// command only closes.  buffer/size: the caller's own field buffer.
bool USE(const std::string& command, uint8_t* buffer = nullptr, size_t size = 0,
         const UseOptions& options = {});
void CloseAll();  // slots 1-33, then selects 1
// Closes every slot and resets the engine's settings (tests, shutdown).
void ShutdownEngine();
std::string Alias(int n = 0);  // 0: the current slot
int AreaOfAlias(const std::string& alias);  // 0 when no open slot has it

// --- creation -------------------------------------------------------------
struct FieldSpec {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};
// Creates the table (and its memo file) and leaves it closed.  version:
// 0x8B (the default for new tables), 0x83, 0x03 or 0x8C.
bool CreateDbf(const std::string& file, const std::vector<FieldSpec>& fields, uint8_t version = 0x8B);
void SetNewTableVersion(uint8_t version);
uint8_t NewTableVersion();

// --- positioning ----------------------------------------------------------
bool GO(int64_t n);
void GoTop();
void GoBottom();
void SKIP(int64_t n = 1);
bool dEOF();
bool dBOF();
int64_t RecNo();
uint32_t RecCount();
size_t RecSize();

// --- writing --------------------------------------------------------------
bool APPEND();
bool REPLACE();
bool DeleteRec();
bool RecallRec();
void ClearRecord();
// Flushes the current table with everything pending for it (count, memo, index).
bool FlushFile();

// --- durability -------------------------------------------------------------
// A write the engine reports as done is on the disk before the command
// returns, so that a power cut cannot take it: APPEND, REPLACE, DeleteRec and
// RecallRec flush the table (its header counting an appended record) and
// the index side by side, and a memo is flushed when its stream finishes,
// before any record can point at it.
// Bulk work flushes once at its end instead of once per write: writes to a
// table held exclusively, and every write made while a BulkWrite is open,
// are flushed when the table closes, at FlushFile, or when the outermost
// BulkWrite ends.  An import, a generated data set and an index build are
// bulk work; a screen's post is not.
class BulkWrite {
 public:
  BulkWrite();
  // Ends the scope if Finish did not; a failure to flush then is recorded
  // quietly (callers on their way to success call Finish and look at it).
  ~BulkWrite();
  BulkWrite(const BulkWrite&) = delete;
  BulkWrite& operator=(const BulkWrite&) = delete;
  // Ends the scope; the outermost flushes what every open table has
  // pending.  False, with the error recorded, when a flush failed.
  bool Finish();

 private:
  bool open_ = true;
};
// True while a BulkWrite is open.
bool InBulkWrite();

// --- fields ---------------------------------------------------------------
int FieldCount();
char FieldType(int i);
int FieldLen(int i);
int FieldDec(int i);
std::string Field(int i);
int FieldNo(std::string_view name);
uint8_t* FieldAddress(int i);  // 0: the deletion flag

// --- visibility and search --------------------------------------------------
bool SetIgnoreDel(bool on);
void Set_Filter_ToCB(FilterCallback callback, void* context);
// fields_on_demand: the callback reads (and writes) the record's fields
// only after FieldForFilter, so a walk decodes just those fields of the
// records it passes over.
void Set_Filter_ToCB(FilterCallback callback, void* context, bool fields_on_demand);
// Inside such a filter: field i (1-based) of work area `area` decoded in
// its field buffer.
void FieldForFilter(int area, int i);
// Inside such a filter: the bytes of character field i as the file holds
// them (code page not yet translated; *translate says whether the table
// translates them), when the filter has not yet asked for the field;
// nullptr otherwise (then FieldForFilter and the field buffer).  Lets a
// filter read a field without the field buffer's copy.
const char* StoredFieldForFilter(int area, int i, bool* translate);
// Filter by expression text (through the expression hooks); empty clears.
bool Set_Filter_To(const std::string& expression);
bool RecordVisible();
// The records a walk from GoTop to end of file shows, counted in one pass;
// *position (when given) becomes the place of record `mark` among them, 0
// when it is not one of them.  Leaves the work area where that walk ends.
uint32_t CountVisible(int64_t mark = 0, uint32_t* position = nullptr);
// A filtered walk over a large table need not read every record: the hint
// names, from a record number on (forward) or back (backward), the nearest
// record that may pass the filter, or 0 when none can up to rec_count.  Each
// record it names is still read from the file and tested as usual; records
// it passes over must be ones the filter rejects.  While a hint is installed
// the walk is in record-number order, index or not, so the caller installs
// it only where that is the order in force.  Closing the table removes it.
using SkipHint = uint32_t (*)(void* context, uint32_t from, bool forward, uint32_t rec_count);
void Set_Skip_Hint(SkipHint hint, void* context);
bool LOCATE(const std::string& field, const std::string& value, const std::string& options = "");
bool Continue();
void SetRecordChangeHook(RecordChangeHook hook);

// --- the engine's own access to a work area -----------------------------------
Table* CurrentTable();   // nullptr when the current slot is empty
Table* TableIn(int n);
uint8_t* FieldBuffer(int n = 0);
void AttachIndex(int n, std::unique_ptr<AreaIndex> index);
AreaIndex* IndexOf(int n = 0);
// Re-reads the current record (SKIP(0)) without the command's checks.
void RefreshRecord();
// Rebuilds the field buffer from the record buffer / the reverse.
void RecordToBuffer(int n = 0);
void BufferToRecord(int n = 0);

}  // namespace mw::dbf
