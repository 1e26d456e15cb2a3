/*
 * Turns an errno into the launcher's file condition, with the step deciding where one errno has
 * several meanings: ENOSPC is kNoRoom at a create, kDiskFull at a write or flush, and kOther
 * elsewhere. Device trouble comes back as a critical error with its kind, other failures as a
 * plain refusal.
 */
#include "platform/posix/posix_errors.h"

#include <cerrno>

namespace solfara::platform {
FileStatus StatusOfErrno(int error, FileStep step) {
  switch (error) {
    case 0:
      return {};
    case EEXIST:
      // Made meanwhile by someone else: it is there to be opened.
      return step == FileStep::kCreate ? FileStatus{} : Refusal(FileError::kOther);
    case ENOENT:
      // A create makes the name itself, so what is missing must be a directory on its path.
      return Refusal(step == FileStep::kCreate ? FileError::kPathNotFound
                                               : FileError::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
      return Refusal(FileError::kPathNotFound);
    case EROFS:
      // A create has to write to the medium at once, so it meets the write protection as a
      // critical error; an open is merely denied.
      if (step == FileStep::kCreate) return DiskCritical(CriticalKind::kWriteProtect);
      return Refusal(step == FileStep::kOpen ? FileError::kAccessDenied : FileError::kOther);
    case EACCES:
    case EPERM:
      // Only an open is tried again in another mode; elsewhere a refusal is an access error.
      return Refusal(step == FileStep::kOpen ? FileError::kAccessDenied : FileError::kOther);
    case ENOSPC:
    case EDQUOT:
      if (step == FileStep::kCreate) return Refusal(FileError::kNoRoom);
      return Refusal(WritesMedium(step) ? FileError::kDiskFull : FileError::kOther);
    case EFBIG:
      return Refusal(WritesMedium(step) ? FileError::kDiskFull : FileError::kOther);
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, since a duplicate case label is an error.
    case EWOULDBLOCK:
#endif
      return Refusal(FileError::kSharingViolation);
    case ENXIO:
    case ENODEV:
      return DiskCritical(CriticalKind::kUnknownUnit);
    case ENOMEDIUM:
      return DiskCritical(CriticalKind::kNotReady);
    case EMEDIUMTYPE:
      return DiskCritical(CriticalKind::kUnknownMedia);
    case EIO:
      return DiskCritical(WritesMedium(step) ? CriticalKind::kWriteFault : CriticalKind::kOther);
    case EMFILE:
    case ENFILE:
      return Refusal(FileError::kNoHandle);
    default:
      return Refusal(FileError::kOther);
  }
}

}  // namespace solfara::platform
