// A writer for crash tests: appends and rewrites records with memos on the
// shared indexed tables (general, family, expenses) until it is killed.
// Every record it writes is self-describing, so that a reader can tell a
// whole record from a torn one, and after each completed post it prints
// one line to stdout (flushed):
//   G|F|E <key> <version> <recno>
// so that the test knows which writes must have survived.
#pragma once

#include <cstdint>
#include <string>

namespace mw::workload {

// The text a record of version `version` carries in its memo `which`:
// its key, the version and a filler whose length varies with both, so
// that rewrites move memos into groups of other sizes.
std::string CrashStamp(const std::string& key, int version, char which);

// Runs until killed (or, with max_ops > 0, for that many operations).
int RunCrashWriter(const std::string& data_path, int id, uint64_t seed, long max_ops);

}  // namespace mw::workload
