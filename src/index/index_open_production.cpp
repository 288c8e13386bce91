// The table-opening decision: use, build or rebuild the production index.
#include "dbf/error.h"
#include "index/index_build.h"
#include "index/rebuild_lock.h"
#include "platform/codepage.h"

namespace mw::index {
namespace {

// A semaphore file dated today, or one another process holds, says the index
// may be in use elsewhere; a stale one is removed.
bool SemaphoreInUse(const std::string& table_file) {
  // Reports whether the semaphore file counts as in use: a file dated today counts as in use, and
  // one that could not be opened, could not be dated or is older is deleted, and it still counts
  // as in use only if it is there afterwards.
  platform::Env* env = platform::CurrentEnv();
  const std::string path = SemaphoreFileName(table_file);
  if (!env->FileExists(path)) return false;
  platform::CalendarDate date;
  bool dated_today = false;
  {
    std::unique_ptr<platform::File> f;
    // If opening or reading the date fails, dated_today stays false and the file is treated like a
    // stale one.
    if (env->OpenFile(path, platform::Access::kReadOnly, platform::Share::kDenyNone,
                      platform::Disposition::kOpenExisting, &f) == 0 &&
        f->ModifiedDate(&date) == 0) {
      const platform::CalendarDate today = env->Today();
      dated_today = date.year == today.year && date.month == today.month && date.day == today.day;
    }
  }
  if (!dated_today) env->DeleteFile(path);
  // A file the delete could not remove is still present and so counts as in use.
  return env->FileExists(path);
}

// Rebuilds the tag lines that the wanted index list would produce and compares them with the
// stored lines, one by one and in order, ignoring letter case; a difference in count alone is
// enough to fail.
bool SameLines(const std::vector<std::string>& stored, const std::vector<std::string>& index_list) {
  std::vector<std::string> wanted;
  for (const TagDefinition& d : ParseIndexList(index_list)) AppendTagLines(d, &wanted);
  if (stored.size() != wanted.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (platform::AnsiUpper(stored[i]) != platform::AnsiUpper(wanted[i])) return false;
  }
  return true;
}

// A missing file is built in every mode; an existing one is rebuilt only in kAlways or
// kVerifyHeader and only when the semaphore is not in use; kVerifyHeader rebuilds only when the
// stored tag lines cannot be read or differ.
bool ShouldBuild(const ProductionIndexOptions& o, const std::string& table_file, const std::string& path) {
  if (!platform::CurrentEnv()->FileExists(path)) return true;
  if (o.mode != CreateIndexMode::kAlways && o.mode != CreateIndexMode::kVerifyHeader) return false;
  if (SemaphoreInUse(table_file)) return false;
  if (o.mode == CreateIndexMode::kAlways) return true;
  std::vector<std::string> stored;
  return !ReadTagLines(path, &stored) || !SameLines(stored, o.index_list);
}

// Ends the progress display however the build ends.
class ProgressScope {
 public:
  // Acts only when progress_begin is set; it installs progress_step (or an empty BuildProgress)
  // and keeps the previous one, which the destructor puts back; o_ is a reference, so the options
  // must outlive the scope.
  ProgressScope(const ProductionIndexOptions& o, const std::string& path) : o_(o) {
    if (!o_.progress_begin) return;
    o_.progress_begin("Indexing " + path + "...");
    active_ = true;
    previous_ = SetBuildProgress(o_.progress_step ? o_.progress_step : BuildProgress());
  }
  ~ProgressScope() {
    if (!active_) return;
    SetBuildProgress(std::move(previous_));
    if (o_.progress_end) o_.progress_end();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  const ProductionIndexOptions& o_;
  bool active_ = false;
  BuildProgress previous_;
};

// before_make may veto the build by clearing can_make, which also clears the production mark; the
// progress scope ends before after_make runs, and the new index is opened only when no error was
// recorded.
void Build(const ProductionIndexOptions& o, const std::string& path) {
  const std::vector<TagDefinition> defs = ParseIndexList(o.index_list);
  bool can_make = true;
  if (o.before_make) o.before_make(path, can_make);
  if (!can_make) {
    SetProductionMark(false);
    return;
  }
  {
    ProgressScope progress(o, path);
    MakeIndex(defs);
  }
  if (o.after_make) o.after_make(path);
  if (dbf::ErrorCode() == 0) SetIndexTo();
}

}  // namespace

void OpenProductionIndex(const ProductionIndexOptions& o) {
  dbf::QuietErrors quiet;
  dbf::ClearError();
  const dbf::Table* t = dbf::CurrentTable();
  if (t == nullptr) return;
  const std::string table_file = t->file_name;
  const std::string path = IndexFileName(table_file, {});
  // Without an index list or a production mark there is nothing to open.
  if (o.index_list.empty() && !ProductionMark()) return;
  // Whether the file is there, and what it holds, is settled only when no
  // other workstation is rebuilding it.
  IndexOpenLock open_lock("OpenProductionIndex");
  if (!open_lock.ok()) return;
  if (o.index_list.empty()) {
    if (ProductionMark()) SetIndexTo();
    return;
  }
  // Nothing is opened or built unless the production mark can be set.
  if (!SetProductionMark(true)) return;
  if (o.mode == CreateIndexMode::kNever) {
    SetIndexTo();
    return;
  }
  if (!ShouldBuild(o, table_file, path)) {
    if (SetIndexTo()) return;
    const uint16_t code = dbf::ErrorCode();
    // Only these three error codes lead on to a build; any other failure of SetIndexTo ends here.
    if (code != 2 && code != 222 && code != 223) return;
  }
  // Clears the error so that Build's ErrorCode check sees only errors of the build itself.
  dbf::ClearError();
  Build(o, path);
}

}  // namespace mw::index
