// Profile strings.  The file is small, so a read takes it whole and a write
// rewrites it whole; lines the write does not touch keep their bytes,
// including their line ends.
#include "platform/inifile.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace mw::platform {
namespace {

// A line without its end; `end` is "\n", "\r\n" or empty for the last line.
struct Line {
  std::string_view text;
  std::string_view end;
};

std::vector<Line> SplitLines(std::string_view s) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t nl = s.find('\n', pos);
    size_t stop = nl == std::string_view::npos ? s.size() : nl;
    size_t text_end = stop > pos && s[stop - 1] == '\r' ? stop - 1 : stop;
    size_t next = nl == std::string_view::npos ? s.size() : nl + 1;
    lines.push_back({s.substr(pos, text_end - pos), s.substr(text_end, next - text_end)});
    pos = next;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  const char* ws = " \t";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "[Name]" -> Name; nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of a key=value line, nullopt for comments and other lines.
std::optional<std::string_view> KeyName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
  std::string_view v = Trim(line.substr(line.find('=') + 1));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

// Where a section's lines are: the header index and one past its last line.
struct SectionSpan {
  size_t header;
  size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i].text);
    if (!name || !SameName(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end].text)) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<Line>& lines, SectionSpan span, std::string_view key) {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    auto name = KeyName(lines[i].text);
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

int ReadAll(File* file, std::string* content) {
  uint64_t size = 0;
  if (int rc = file->Size(&size); rc != kOk) return rc;
  content->resize(static_cast<size_t>(size));
  size_t got = 0;
  if (int rc = file->ReadAt(0, content->data(), content->size(), &got); rc != kOk) return rc;
  content->resize(got);
  return kOk;
}

// The file's own line end, LF for a new file.
std::string_view LineEnd(const std::vector<Line>& lines) {
  for (const Line& l : lines) {
    if (!l.end.empty()) return l.end;
  }
  return "\n";
}

bool Unsafe(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string Rewrite(const std::vector<Line>& lines, std::string_view section, std::string_view key,
                    std::string_view value) {
  const std::string_view eol = LineEnd(lines);
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::vector<std::string> out;
  for (const Line& l : lines) out.push_back(std::string(l.text) + std::string(l.end));
  // The last line may lack its end; anything appended needs one before it.
  auto close_last = [&] {
    if (!out.empty() && lines.back().end.empty()) out.back() += eol;
  };
  auto span = FindSection(lines, section);
  if (!span) {
    close_last();
    if (!out.empty() && !Trim(lines.back().text).empty()) out.push_back(std::string(eol));
    out.push_back("[" + std::string(section) + "]" + std::string(eol));
    out.push_back(entry + std::string(eol));
  } else if (auto at = FindKey(lines, *span, key)) {
    out[*at] = entry + std::string(lines[*at].end);
  } else {
    // After the section's last non-blank line, before blank lines that part it from the next.
    size_t pos = span->end;
    while (pos > span->header + 1 && Trim(lines[pos - 1].text).empty()) --pos;
    if (pos == lines.size()) close_last();
    out.insert(out.begin() + static_cast<long>(pos), entry + std::string(eol));
  }
  std::string joined;
  for (const std::string& s : out) joined += s;
  return joined;
}

}  // namespace

std::string ReadProfileString(const std::string& file, const std::string& section,
                              const std::string& key) {
  std::unique_ptr<File> f;
  if (CurrentEnv()->OpenFile(file, Access::kReadOnly, Share::kDenyNone, Disposition::kOpenExisting,
                             &f) != kOk) {
    return {};
  }
  std::string content;
  if (ReadAll(f.get(), &content) != kOk) return {};
  const std::vector<Line> lines = SplitLines(content);
  auto span = FindSection(lines, section);
  if (!span) return {};
  auto at = FindKey(lines, *span, key);
  if (!at) return {};
  return std::string(ValueOf(lines[*at].text));
}

int WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
  // A line break inside a name or value would forge other lines of the file.
  if (Trim(section).empty() || Trim(key).empty() || Unsafe(section) || Unsafe(key) ||
      Unsafe(value) || section.find(']') != std::string::npos || key.find('=') != std::string::npos) {
    return kInvalidParameter;
  }
  std::unique_ptr<File> f;
  if (int rc = CurrentEnv()->OpenFile(file, Access::kReadWrite, Share::kDenyNone,
                                      Disposition::kOpenAlways, &f);
      rc != kOk) {
    return rc;
  }
  std::string content;
  if (int rc = ReadAll(f.get(), &content); rc != kOk) return rc;
  const std::string updated = Rewrite(SplitLines(content), Trim(section), Trim(key), value);
  if (int rc = f->WriteAt(0, updated.data(), updated.size()); rc != kOk) return rc;
  if (int rc = f->Truncate(updated.size()); rc != kOk) return rc;
  return f->Flush();
}

}  // namespace mw::platform
