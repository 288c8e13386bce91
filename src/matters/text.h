// Engine text (Windows-1252) <-> QString.
#pragma once

#include <QString>
#include <string>

#include "platform/codepage.h"

namespace mw::matters {

inline QString FromAnsi(const std::string& ansi) { return QString::fromStdString(platform::AnsiToUtf8(ansi)); }

// *exact is cleared when the text holds a character Windows-1252 cannot store.
inline std::string ToAnsi(const QString& text, bool* exact = nullptr) {
  return platform::Utf8ToAnsi(text.toStdString(), exact);
}

}  // namespace mw::matters
