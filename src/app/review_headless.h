// marrowick --review --matter NAME: the statement review as text, for
// scripts and for a check before a batch of prints.
#pragma once

#include <cstdio>
#include <string>

namespace mw::app {

// Writes one line per finding to out ("severity<TAB>section<TAB>item<TAB>
// message", UTF-8).  Returns 0 when nothing must be fixed, 1 when something
// must, 2 when the matter cannot be reviewed (with the reason on err).
int ReviewMatter(const std::string& matter_utf8, std::FILE* out, std::FILE* err);

}  // namespace mw::app
