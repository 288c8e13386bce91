// Tag definitions in IndexList syntax, read from lines, open tags and files.
#include <algorithm>

#include "dbf/workarea.h"
#include "index/index_build.h"

namespace mw::index {
namespace {

using dbf::internal::Trim;

TagDefinition DefinitionOf(const uint8_t* anchor, const std::string& name) {
  TagDefinition d;
  d.name = name;
  d.key_expr = mdx::KeyExprText(anchor);
  d.for_expr = mdx::ForExprText(anchor);
  d.descending = mdx::IsDescending(anchor);
  d.unique = mdx::IsUnique(anchor);
  return d;
}

}  // namespace

std::vector<TagDefinition> ParseIndexList(const std::vector<std::string>& lines) {
  std::vector<TagDefinition> defs;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string& line = lines[i];
    const size_t comma = line.find(',');
    TagDefinition d;
    if (comma != std::string::npos) d.name = Trim(line.substr(0, comma));
    if (d.name.empty()) break;  // an empty name ends the list
    d.descending = comma + 1 < line.size() && line[comma + 1] == 'T';
    const size_t second = line.find(',', comma + 1);
    d.unique = second != std::string::npos && second + 1 < line.size() && line[second + 1] == 'T';
    if (comma + 5 < line.size()) d.key_expr = Trim(line.substr(comma + 5));
    d.for_expr = Trim(lines[i + 1]);
    defs.push_back(std::move(d));
  }
  return defs;
}

void AppendTagLines(const TagDefinition& d, std::vector<std::string>* lines) {
  lines->push_back(Trim(d.name) + (d.descending ? ",T," : ",F,") + (d.unique ? "T," : "F,") + Trim(d.key_expr));
  lines->push_back(Trim(d.for_expr));
}

std::vector<TagDefinition> OpenTagDefinitions() {
  std::vector<TagDefinition> defs;
  if (IndexArea* ia = IndexAreaOf()) {
    for (OpenTag* tag : ia->TagsInFileOrder()) defs.push_back(DefinitionOf(tag->anchor.data(), tag->name));
  }
  return defs;
}

std::vector<std::string> TagLines() {
  std::vector<std::string> lines;
  for (const TagDefinition& d : OpenTagDefinitions()) AppendTagLines(d, &lines);
  return lines;
}

bool ReadTagLines(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  MdxFile f;
  f.name = path;
  if (platform::CurrentEnv()->OpenFile(path, platform::Access::kReadOnly, platform::Share::kDenyNone,
                                       platform::Disposition::kOpenExisting, &f.file) != 0) {
    return false;
  }
  size_t got = 0;
  if (f.file->ReadAt(0, f.header.data(), f.header.size(), &got) != 0 || got < f.header.size()) return false;
  const int count = f.header[mdx::kHdrTagCount];
  if (count > mdx::kMaxTags) return false;
  uint8_t anchor[mdx::kAnchorSize];
  for (int i = 1; i <= count; ++i) {
    const mdx::TagEntry e = mdx::ReadTagEntry(f.header.data(), i);
    if (e.header_page < mdx::kHeaderSize / mdx::kBlockSize || ReadAnchorBytes(f, e.header_page, anchor) != 0) {
      return false;
    }
    AppendTagLines(DefinitionOf(anchor, e.name), lines);
  }
  return true;
}

}  // namespace mw::index
