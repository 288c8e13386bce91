// One workstation of the soak test: the application's own operations on a
// shared data directory in a random mix, each logged as one line so that
// the record counts can be checked against the files afterwards:
//   append <table> <n>     n records appended to the table
//   delete general 1       a matter deleted (its general record marked)
//   restore general 1      a deleted matter's record taken back by a create
//   rewrite <table> 1      one record rewritten
//   print ok|failed <status>
//   skipped <what>: <message>   the dataset refused a write (lock failure)
#pragma once

#include <cstdint>
#include <string>

namespace mw::workload {

struct SoakOptions {
  std::string data_path;  // ends in "/"
  int id = 1;
  double seconds = 30;
  uint64_t seed = 1;
  std::string log_file;
  // The application and the qmk.ini that names the directory; print runs
  // are left out when app is empty.
  std::string app;
  std::string config;
};

// Returns 0 when every operation succeeded, 1 when a print failed.
int RunSoakWorker(const SoakOptions& options);

}  // namespace mw::workload
