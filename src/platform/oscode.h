// errno -> the engine's operating-system codes, in one place.
#pragma once

namespace mw::platform {

enum class IoOp { kOpen, kRead, kWrite, kLock, kOther };

// Maps an errno value seen during op to the code the engine reports.
int OsCodeFromErrno(int err, IoOp op);

}  // namespace mw::platform
