// Escape in a box puts it back to its field's text.  When that would throw
// away more than a few characters the user is asked first, and the text
// thrown away is kept, so that Ctrl+Z brings it back.
#pragma once

#include <QString>
#include <optional>

namespace mw::controls {

// How many characters of `shown` would be gone if the box showed `stored`:
// the part between what the two texts share at the start and at the end,
// blanks not counted.
int LostCharacters(const QString& shown, const QString& stored);

class TEscapeUndo {
 public:
  // More than this many characters lost needs the user's word.
  static constexpr int kFewCharacters = 3;

  // True when the box may go from `shown` back to `stored`: little is lost,
  // or the user agreed (the question defaults to No).
  static bool MayDiscard(const QString& shown, const QString& stored);
  // Escape replaced `discarded` with `left`.
  void Remember(const QString& discarded, const QString& left);
  // The text to bring back while the box still shows what Escape left.
  std::optional<QString> TakeBack(const QString& shown);

 private:
  std::optional<QString> discarded_;
  QString left_;
};

}  // namespace mw::controls
