#include "tables.h"

#include <cstdio>
#include <cstdlib>

#include "dataset/tzdbf.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "index/expr.h"
#include "model/catalogue.h"
#include "model/catalogue_schedules.h"
#include "model/matter_ops.h"

namespace mw::workload {

void StartEngine() {
  dbf::DateStartup();
  index::InstallExpressionHooks();
  dbf::SetRaiseErrors(false);
  dbf::SetReportErrors(true);
  dbf::SetHaltHandler([](uint16_t code, const std::string& text) {
    std::fprintf(stderr, "Program halted.\n%s\n", text.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    // As the application ends: closing every work area logs out of the
    // index semaphores, so that no registration outlives the process.
    static bool halting = false;
    if (!halting) {
      halting = true;
      dbf::ShutdownEngine();
    }
    std::_Exit(dbf::ExitStatusFor(code));
  });
  // A message (a lock failure above all) means the write it names was not
  // done; the caller decides whether that is a fault.
  dataset::SetMessageSink([](const std::string& text) { PendingMessages().push_back(text); });
}

std::vector<std::string>& PendingMessages() {
  static std::vector<std::string> messages;
  return messages;
}

std::vector<std::string> TakeMessages() {
  std::vector<std::string> out;
  out.swap(PendingMessages());
  return out;
}

Tables::Tables(std::string data_path, bool exclusive, bool store_rules)
    : data_path_(std::move(data_path)), exclusive_(exclusive), store_rules_(store_rules) {}

Tables::~Tables() { CloseAll(); }

dataset::TTzDbf& Tables::Get(const std::string& key) {
  auto& slot = open_[key];
  if (!slot) {
    const model::TableDef& def = model::Table(key);
    slot = std::make_unique<dataset::TTzDbf>(def.component);
    model::Configure(*slot, def, data_path_);
    slot->SetExclusive(exclusive_);
    slot->ShowProgress = false;
    if (store_rules_ && !(exclusive_ && model::ScheduleOf(key) != nullptr)) model::InstallStoreRule(*slot, key);
    slot->Open();
  }
  return *slot;
}

void Tables::Close(const std::string& key) {
  auto at = open_.find(key);
  if (at == open_.end()) return;
  at->second->Close();
  open_.erase(at);
}

void Tables::CloseAll() {
  for (auto& [key, ds] : open_) ds->Close();
  open_.clear();
}

}  // namespace mw::workload
