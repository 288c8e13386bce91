// Reading every record of the current work area's table for a bulk build or
// a check: record-number order, in blocks, deleted records included and no
// filter applied.  Each record becomes the work area's current record (field
// buffer, record number) while it is visited, so that key and FOR
// expressions see it; the position and the buffers, unsaved field values
// included, are restored afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/engine.h"
#include "dbf/table.h"

namespace mw::index {

struct CompiledExpr;

// Whether evaluating the expression reads the field buffer (fields or the
// deletion flag); RECNO() alone does not.  nullptr reads nothing.
bool ReadsRecord(const CompiledExpr* expr);

class RecordScan {
 public:
  // operation: the name in messages ("MakeIndex").  Without decode only the
  // record number changes, for expressions that read nothing else.
  // view_only: only the records the work area's skip hint names (a filtered
  // view keyed to a few records of a large table), every record without one.
  explicit RecordScan(const char* operation, bool decode = true, bool view_only = false);
  ~RecordScan();
  RecordScan(const RecordScan&) = delete;
  RecordScan& operator=(const RecordScan&) = delete;

  uint32_t Count() const { return count_; }
  // Calls visit(recno) for records 1..Count(); visit returns false to stop.
  // False after recording a read error.
  template <typename Visit>
  bool Run(Visit&& visit) {
    for (uint32_t n = From(1); n != 0; n = n < count_ ? From(n + 1) : 0) {
      if (!Load(n)) return false;
      if (!visit(n)) return true;
    }
    return true;
  }

 private:
  bool Load(uint32_t n);
  // The first record from n on that the scan visits; 0 when none.
  uint32_t From(uint32_t n) const;

  const char* operation_;
  bool decode_;
  int area_;
  dbf::Table* table_;
  uint8_t* buf_;
  uint32_t count_;
  dbf::SkipHint hint_ = nullptr;
  void* hint_ctx_ = nullptr;
  std::vector<uint8_t> saved_buf_;
  std::vector<char> saved_record_;
  int64_t saved_recno_;
  bool saved_bof_, saved_eof_;
  std::vector<char> block_;
  uint32_t block_first_ = 0;  // first record in block_, 0 when empty
  uint32_t block_count_ = 0;
};

}  // namespace mw::index
