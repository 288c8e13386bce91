// Internal: the engine's process-wide state shared by the command files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbf/engine.h"
#include "dbf/table.h"
#include "platform/engine_state.h"

namespace mw::dbf::internal {

struct LocateState {
  bool active = false;
  int field = 0;  // 1-based
  std::string text;
  bool nocase = false;
  bool exact = false;
  bool contained = false;
};

struct WorkArea {
  std::unique_ptr<Table> table;
  std::string alias;
  std::vector<uint8_t> own_buffer;
  uint8_t* buf = nullptr;
  size_t buf_size = 0;
  std::vector<uint8_t> swap;
  std::unique_ptr<AreaIndex> index;
  FilterCallback filter_cb = nullptr;
  void* filter_ctx = nullptr;
  void* filter_expr = nullptr;
  SkipHint skip_hint = nullptr;
  void* skip_ctx = nullptr;
  bool hide_deleted = false;
  // The filter reads fields only through ReadyField: a walk tests each
  // record with just the fields the filter reads decoded.
  bool filter_fields_on_demand = false;
  // The record under test holds its bytes as read (not yet in ANSI) and
  // only the fields stamped with decode_stamp are in the field buffer.
  bool decode_pending = false;
  const char* pending_bytes = nullptr;  // its bytes: table.record or a walk's block
  uint32_t decode_stamp = 0;
  std::vector<uint32_t> field_stamps;
  std::vector<char> scan_block;  // a walk's read-ahead
  int64_t scan_stop = 0;         // the record the last walking movement stopped on
  uint32_t scan_next = 0;        // its next block's size in records; 0: it read no block
  RecordChangeHook hook;
  LocateState locate;
};

struct WorkAreas : platform::Engine::Piece {
  static constexpr platform::StatePiece kPiece = platform::StatePiece::kWorkAreas;
  WorkArea areas[kWorkAreas + 1];  // index 0 unused
  int current = 1;
  ExprHooks expr;
  uint8_t new_version = 0x8B;
  int bulk_depth = 0;  // BulkWrite scopes open
  // The block buffers of the last count of a large table, for the next one
  // (a screen counts its table at every move; 4 MB made and cleared each
  // time cost a count of 100,000 records 6% of its time).
  std::vector<std::vector<char>> count_blocks;
  // Closes every work area as ShutdownEngine does.
  void BeforeReset() override;
};

// Inline: a walk asks for them once or more per record it tests.
inline WorkAreas& E() { return platform::TheEngine().Get<WorkAreas>(); }
inline WorkArea& Cur() {
  WorkAreas& e = E();
  return e.areas[e.current];
}
inline int CurNo() { return E().current; }

// The current table, or nullptr after recording 215 for command.
Table* Need(const char* command);
// Shared table whose count follows the file size.
void RefreshCount(Table& t);
// GetDbfRecord: reads record n into the record and field buffers.
// deferred: only for a walk's test against a filter with fields on demand;
// the record is decoded by ReadyField and FinishDecode.
bool ReadRecord(WorkArea& a, uint32_t n, bool deferred = false);
// Makes the bytes in table.record (read as record n) the current record.
void AcceptRecord(WorkArea& a, uint32_t n, bool deferred = false);
// The same for bytes that stay where they are (a walk's block) until
// FinishDecode copies them to table.record.
void AcceptDeferred(WorkArea& a, uint32_t n, const char* bytes);
// Decodes field i (0-based) of a record read deferred, once.
void ReadyField(WorkArea& a, size_t i);
// Decodes the rest of a record read deferred: the buffers then hold what a
// plain read gives.
void FinishDecode(WorkArea& a);
// PutDbfRecord: writes the record buffer as record n.
bool WriteRecord(WorkArea& a, uint32_t n);
// End of file: record count + 1, blank buffers, EOF set.
void PlaceAtEof(WorkArea& a);
bool Visible(WorkArea& a, int slot);
void ClearBuffers(WorkArea& a);
void CallHook(WorkArea& a, int slot);
void CloseArea(int slot);
// Close-time header rewrite: date, count, and the end marker after appends.
int RewriteHeader(Table& t);
// True when writes to the table wait for the end of bulk work.
bool FlushDeferred(const Table& t);
// A file of a table held exclusively keeps its writes in memory during
// bulk work until its work area flushes them (platform/write_behind.h):
// nobody else can open it to miss them.  max_waiting: how much may wait
// (platform::WriteBehindFile).
void HoldWritesWhenExclusive(const Table& t, std::unique_ptr<platform::File>* file, size_t max_waiting);
// After writes were lost: the count drops to the whole records the file
// holds, so that no header ever counts a record that never arrived.
void CountWhatReachedTheFile(Table& t);
// After a write the command is about to report as done: flushes the table,
// its count, memo and index now, or leaves them for the end of bulk work.
// False with the error recorded under the command's name.
bool MakeDurable(WorkArea& a, const char* command);
// Flushes everything the work area has pending (count, table, memo, index);
// false with the error recorded under the command's name.
bool FlushPending(WorkArea& a, const char* command);
// The same without recording: 0, or the code of the failure and the name
// of the file that failed.
int SyncPending(WorkArea& a, std::string* failed_name);
std::string WithDefaultExtension(const std::string& file, const char* ext);
// Opens the memo file of a table whose version says it has one.
bool OpenMemoFor(Table& t);
// The text of a memo field of the current record ("" when none).
std::string ReadMemoText(WorkArea& a, const FieldDef& f);
std::string ToUpperAscii(std::string s);
std::string Trim(const std::string& s);

}  // namespace mw::dbf::internal
