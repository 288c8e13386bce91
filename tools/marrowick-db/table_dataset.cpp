#include "table_dataset.h"

#include "args.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "dbf/lock.h"
#include "index/mdx_format.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "session.h"

namespace mw::tool {
namespace {

std::vector<std::string>& Pending() {
  static std::vector<std::string> messages;
  return messages;
}

// The file's base name as an alias the expression language can name.
std::string AliasFor(const std::string& file) {
  std::string base = index::mdx::TableBaseName(file);
  for (char& c : base) {
    bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) c = '_';
  }
  if (base.empty() || (base[0] >= '0' && base[0] <= '9')) base.insert(0, "T");
  return base;
}

}  // namespace

void InstallDatasetMessages() {
  dataset::SetMessageSink([](const std::string& text) { Pending().push_back(platform::AnsiToUtf8(text)); });
}

std::vector<std::string> TakeDatasetMessages() {
  std::vector<std::string> out;
  out.swap(Pending());
  return out;
}

TableDataset::TableDataset(const std::string& table, bool read_only) : ds_(AliasFor(TableFileName(table))) {
  ds_.SetDbfFileName(TableFileName(table));
  ds_.TableLanguage = dataset::TTableLanguage::tlOem;
  ds_.SetHideDeletedRecs(false);
  ds_.CreateIfNotFound = false;
  ds_.ReadOnly = read_only;
  ds_.Open();
}

TableDataset::~TableDataset() {
  try {
    ds_.Close();
  } catch (...) {
    // The engine reported the failure already; a destructor must not throw.
  }
}

void TableDataset::GoTo(int64_t recno) {
  // SetRecNo goes to the end for a number it cannot reach; refuse instead.
  if (recno > static_cast<int64_t>(ds_.RecordCount())) {
    dbf::RecordError(212, "Invalid record number = " + std::to_string(recno) + " Database \"" + ds_.DbfFileName() +
                              "\" [SetRecNo]");
    throw ToolError("record " + std::to_string(recno) + " is beyond the table");
  }
  ds_.SetRecNo(recno);
}

void TableDataset::LockAndReread() {
  ds_.SelectArea("LockAndReread");
  platform::Env* env = platform::CurrentEnv();
  const uint64_t start = env->TickMs();
  while (!dbf::RLock()) {
    if (env->TickMs() - start >= dataset::LockPatienceMs()) {
      dataset::ShowDatasetMessage("Lock failed [Post]");
      return;
    }
    env->SleepMs(10);
  }
  ds_.Refresh();
}

void TableDataset::CheckWritten(const std::string& what) {
  std::vector<std::string> messages = TakeDatasetMessages();
  if (messages.empty()) return;
  std::string text;
  for (const std::string& m : messages) {
    text += (text.empty() ? "" : "\n") + m;
    if (m.rfind("Lock failed", 0) == 0) {
      text += ": " + ds_.DbfFileName() + " is locked by another user; gave up after about two seconds";
    }
  }
  throw ToolError(text + "\n" + what + " was not written");
}

dataset::TTzField& FieldOf(dataset::TTzDbf& ds, const std::string& name) {
  dataset::TTzField* f = ds.FindField(platform::Utf8ToAnsi(name));
  if (f != nullptr) return *f;
  std::string known;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    known += (known.empty() ? "" : ", ") + platform::AnsiToUtf8(ds.Fields(i)->FieldName());
  }
  throw ToolError("no field \"" + name + "\" in " + ds.DbfFileName() + " (fields: " + known + ")");
}

void ApplyChanges(const std::vector<Change>& changes) {
  for (const Change& c : changes) AssignValue(*c.field, c.value);
}

}  // namespace mw::tool
