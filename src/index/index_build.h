// Building index files: tag definitions and the IndexList syntax, MakeIndex
// with its bulk build, Reindex, IndexOnOne, and the table-opening decision
// of the dataset component (use, build or rebuild the production index).
//
// Every operation acts on the current work area and reports through the
// engine's error state; building always produces a fresh file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "index/index_open.h"

namespace mw::index {

// IndexList: pairs of lines "NAME,D,U,EXPRESSION" and the FOR condition.  A
// first line without a comma (empty name) ends the list.
std::vector<TagDefinition> ParseIndexList(const std::vector<std::string>& lines);
// The pair of lines of one definition (name, ",T,"/",F,", "T,"/"F,", key;
// FOR condition or empty), trimmed.
void AppendTagLines(const TagDefinition& def, std::vector<std::string>* lines);
// The definitions of the current work area's open index, in tag-table order.
std::vector<TagDefinition> OpenTagDefinitions();
// Those definitions as IndexList lines (the `tags` listing).
std::vector<std::string> TagLines();
// The definitions stored in an index file, read without compiling anything;
// false when the file cannot be read or is damaged.
bool ReadTagLines(const std::string& path, std::vector<std::string>* lines);

// Called 100 times in all for each tag built while installed.  Returns the
// previous callback.
using BuildProgress = std::function<void()>;
BuildProgress SetBuildProgress(BuildProgress progress);

// Builds a new index file holding exactly these tags (up to the first with
// an empty name) and leaves it closed.  name: see IndexFileName.
bool MakeIndex(const std::vector<TagDefinition>& definitions, const std::string& name = {});
// Adds one tag to a file MakeIndex has open (exclusively).
bool AddIndexTag(MdxFile& file, const TagDefinition& definition);
// Rebuilds the open index from its own definitions and opens it again with
// the same controlling tag.
bool Reindex();
// Builds `name` with the single ascending tag DUMMY_TAG on the expression and
// opens it.  view_only: the tag holds only the records that the work area's
// skip hint names (a filtered view's own order over a few records of a large
// table) instead of every record.
bool IndexOnOne(const std::string& expression, const std::string& name, bool view_only = false);

// Sets or clears the production-index mark (table header byte 28).
bool SetProductionMark(bool on);
bool ProductionMark();

// Puts the open tag with that name into place 1 (the controlling order).
bool MakeControlling(const std::string& tag_name);

// --- for the command-line tool ---
// Builds the production index of the current work area from IndexList lines,
// sets the production mark and opens it.
bool BuildIndexFromLines(const std::vector<std::string>& lines);

// --- table-opening decision of the dataset component ---
enum class CreateIndexMode { kNotFound, kAlways, kVerifyHeader, kNever };

struct ProductionIndexOptions {
  std::vector<std::string> index_list;
  CreateIndexMode mode = CreateIndexMode::kNotFound;
  // (index file, may build: true on entry); clearing the flag skips the build.
  std::function<void(const std::string& file, bool& can_make)> before_make;
  std::function<void(const std::string& file)> after_make;
  // Progress of a build: begin with the caption "Indexing <file>...", one
  // call per step, end.  Unset: no progress is shown.
  std::function<void(const std::string& caption)> progress_begin;
  std::function<void()> progress_step;
  std::function<void()> progress_end;
};
// Opens, builds or rebuilds the production index of the current work area.
// Runs with error reporting switched off; a failure leaves the table without
// an index and its code in the error state.
void OpenProductionIndex(const ProductionIndexOptions& options);

}  // namespace mw::index
