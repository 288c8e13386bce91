// A one-off index file that nobody else can reach: a print's own order of a
// table, say.  It lives in a directory made for it alone (mode 0700, a name
// nobody holds), in the temporary directory or, when none can be made
// there, in the given fallback directory (the data directory); so no link
// planted beside it is followed, two workstations never meet in one file,
// and nothing is left in the shared directory.
#pragma once

#include <string>

namespace mw::index {

class PrivateIndexFile {
 public:
  // Records an engine error when no directory can be made in either place;
  // Name() is then empty.
  explicit PrivateIndexFile(const std::string& fallback_dir);
  // Removes the directory and everything in it.  Close the index first.
  ~PrivateIndexFile();
  PrivateIndexFile(const PrivateIndexFile&) = delete;
  PrivateIndexFile& operator=(const PrivateIndexFile&) = delete;

  // The index file's name for IndexOnOne (without extension); empty when
  // there is none.
  const std::string& Name() const { return name_; }
  const std::string& Directory() const { return dir_; }

 private:
  std::string dir_;
  std::string name_;
};

}  // namespace mw::index
