/*
 * Turns an errno into the status that the configuration file's callers act on. The step matters as
 * much as the number, since one errno can mean different things to an open, a create or a write.
 * PosixFiles passes errno in straight after the failing call, before another call can change it.
 */
#include "platform/posix_errors.h"

#include <cerrno>

namespace solfara::platform {
namespace {

FileStatus Critical(CriticalKind kind) {
  return FileStatus{FileError::kCritical, {kind, true, false}};
}
FileStatus Error(FileError error) {
  return FileStatus{error, {}};
}

// A close is not counted, so ENOSPC met there becomes kOther rather than kDiskFull.
bool Writes(FileStep step) {
  return step == FileStep::kWrite || step == FileStep::kFlush;
}

}  // namespace

FileStatus StatusOfErrno(int error, FileStep step) {
  switch (error) {
    case 0:
      return {};
    case EEXIST:
      // Made meanwhile by someone else: it is there to be opened.
      return step == FileStep::kCreate ? FileStatus{} : Error(FileError::kOther);
    case ENOENT:
      // A create makes the name itself, so what is missing must be a directory on the way to it.
      return Error(step == FileStep::kCreate ? FileError::kPathNotFound : FileError::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
      return Error(FileError::kPathNotFound);
    case EROFS:
      if (step == FileStep::kCreate) return Critical(CriticalKind::kWriteProtect);
      return Error(step == FileStep::kOpen ? FileError::kAccessDenied : FileError::kOther);
    case EACCES:
    case EPERM:
      // Only an open is tried again in another mode; elsewhere a refusal is an access error.
      return Error(step == FileStep::kOpen ? FileError::kAccessDenied : FileError::kOther);
    case ENOSPC:
    case EDQUOT:
      // ENOSPC gives kNoRoom at kCreate, kDiskFull at kWrite or kFlush, and kOther at kRead.
      if (step == FileStep::kCreate) return Error(FileError::kNoRoom);
      return Error(Writes(step) ? FileError::kDiskFull : FileError::kOther);
    case EFBIG:
      return Error(Writes(step) ? FileError::kDiskFull : FileError::kOther);
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, a second case label would not compile.
    case EWOULDBLOCK:
#endif
      return Error(FileError::kSharingViolation);
    case ENXIO:
    case ENODEV:
      return Critical(CriticalKind::kUnknownUnit);
    case ENOMEDIUM:
      return Critical(CriticalKind::kNotReady);
    case EMEDIUMTYPE:
      return Critical(CriticalKind::kUnknownMedia);
    case EIO:
      // An fsync failing with EIO in PosixFiles::Close arrives as kFlush and gives kWriteFault; a
      // failed read gives kOther.
      return Critical(Writes(step) ? CriticalKind::kWriteFault : CriticalKind::kOther);
    case EMFILE:
    case ENFILE:
      return Error(FileError::kNoHandle);
    default:
      return Error(FileError::kOther);
  }
}

}  // namespace solfara::platform
