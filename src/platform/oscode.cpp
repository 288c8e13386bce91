#include "platform/oscode.h"

#include <cerrno>

#include "platform/env.h"

namespace mw::platform {

int OsCodeFromErrno(int err, IoOp op) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM: return op == IoOp::kLock ? kLockViolation : kAccessDenied;
    case EAGAIN: return op == IoOp::kLock ? kLockViolation : kGeneralFailure;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case EROFS: return kWriteProtected;
    case EBUSY:
    case ETXTBSY: return kSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWriteError;
    case EIO: return op == IoOp::kWrite ? kDeviceWriteFault
                     : op == IoOp::kRead ? kDiskReadError
                                         : kGeneralFailure;
    default:
      if (op == IoOp::kRead) return kDiskReadError;
      if (op == IoOp::kWrite) return kDiskWriteError;
      return kGeneralFailure;
  }
}

}  // namespace mw::platform
