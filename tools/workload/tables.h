// The application's tables of one data directory, opened as its screens
// open them (catalogue settings: created when missing, production index
// built when missing), shared between workstations or, for bulk loading,
// exclusively.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mw::dataset {
class TTzDbf;
}

namespace mw::workload {

// Engine set-up as the application's start-up does it, except that an
// engine error ends the process with "Error # ..." on stderr and the
// code's exit status (a worker that hits one has found a fault).
void StartEngine();
// The dataset's messages since the last call ("Lock failed [Post]", ...):
// each means a write was skipped.
std::vector<std::string> TakeMessages();
std::vector<std::string>& PendingMessages();

class Tables {
 public:
  // data_path ends in "/".  store_rules: each table carries the matter
  // layer's store rule, as the application's datasets do (the crash writer,
  // which writes records of its own making, goes without).  Bulk loading
  // (exclusive) leaves out the schedules' rule: it fills every identifying
  // box, and the rule's count of a table without the matter filter would
  // make the load quadratic.
  Tables(std::string data_path, bool exclusive, bool store_rules = true);
  ~Tables();
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // The table with this catalogue key, opened on first use.
  dataset::TTzDbf& Get(const std::string& key);
  void Close(const std::string& key);
  void CloseAll();
  const std::string& DataPath() const { return data_path_; }

 private:
  std::string data_path_;
  bool exclusive_;
  bool store_rules_;
  std::map<std::string, std::unique_ptr<dataset::TTzDbf>> open_;
};

}  // namespace mw::workload
