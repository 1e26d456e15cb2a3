/*
 * Turns a Win32 error code, together with the file step that met it, into the FileStatus the core
 * works with. The step matters because one code can mean success, lack of room or a plain failure
 * depending on what was being done. Drive and media faults come back as critical errors with a
 * kind, the rest as ordinary ones.
 */
#include "platform/win32_errors.h"

#include <windows.h>

namespace solfara::platform {
namespace {

FileStatus Critical(CriticalKind kind) {
  return FileStatus{FileError::kCritical, {kind, true, false}};
}
FileStatus Error(FileError error) {
  return FileStatus{error, {}};
}

// A flush counts as a write, since buffered data may meet a full disk only then.
bool Writes(FileStep step) {
  return step == FileStep::kWrite || step == FileStep::kFlush;
}

}  // namespace

FileStatus StatusOfWin32Error(std::uint32_t error, FileStep step) {
  switch (error) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      // Made meanwhile by someone else: it is there to be opened.
      return step == FileStep::kCreate ? FileStatus{} : Error(FileError::kOther);
    case ERROR_FILE_NOT_FOUND:
      return Error(FileError::kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return Error(FileError::kPathNotFound);
    case ERROR_ACCESS_DENIED:
      // Only an open is tried again in another mode; elsewhere a refusal is an access error.
      return Error(step == FileStep::kOpen ? FileError::kAccessDenied : FileError::kOther);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Error(FileError::kSharingViolation);
    case ERROR_TOO_MANY_OPEN_FILES:
      return Error(FileError::kNoHandle);
    case ERROR_CANNOT_MAKE:
      // DOS's "directory full".
      return Error(step == FileStep::kCreate ? FileError::kNoRoom : FileError::kOther);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      // A full disk depends on the step: kCreate gives kNoRoom, kWrite and kFlush give kDiskFull,
      // and a read gives kOther.
      if (step == FileStep::kCreate) return Error(FileError::kNoRoom);
      return Error(Writes(step) ? FileError::kDiskFull : FileError::kOther);
    case ERROR_WRITE_PROTECT:
      return Critical(CriticalKind::kWriteProtect);
    case ERROR_BAD_UNIT:
    case ERROR_INVALID_DRIVE:
      return Critical(CriticalKind::kUnknownUnit);
    case ERROR_NOT_READY:
      return Critical(CriticalKind::kNotReady);
    case ERROR_NOT_DOS_DISK:
      return Critical(CriticalKind::kUnknownMedia);  // DOS's "unknown media type"
    case ERROR_WRITE_FAULT:
      return Critical(CriticalKind::kWriteFault);
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
      // Still a critical error, only without a kind of its own; the default below yields an
      // ordinary kOther instead.
      return Critical(CriticalKind::kOther);
    default:
      return Error(FileError::kOther);
  }
}

}  // namespace solfara::platform
