#include "platform/posix/posix_errors.h"

#include <cerrno>

namespace solfara::platform {

FileCondition ConditionOfErrno(int error) {
  switch (error) {
    case 0:
      return FileCondition::kNone;
    case ENOENT:
      return FileCondition::kNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return FileCondition::kPathNotFound;
    case EEXIST:
      return FileCondition::kExists;
    case EISDIR:
      return FileCondition::kNotAFile;
    case EACCES:
    case EPERM:
      return FileCondition::kAccessRefused;
    case EROFS:
      return FileCondition::kReadOnlyFileSystem;
    case ENOSPC:
    case EDQUOT:
      return FileCondition::kNoSpace;
    case EFBIG:
      return FileCondition::kFileTooLarge;
    case EMFILE:
    case ENFILE:
      return FileCondition::kTooManyOpen;
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return FileCondition::kBusy;
    case ENXIO:
    case ENODEV:
      return FileCondition::kNoDevice;
    case ENOMEDIUM:
      return FileCondition::kNoMedium;
    case EMEDIUMTYPE:
      return FileCondition::kUnknownMedium;
    case EIO:
      return FileCondition::kIoError;
    default:
      return FileCondition::kOther;
  }
}

}  // namespace solfara::platform
