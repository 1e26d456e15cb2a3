/*
 * Sorts a Win32 error code into success, a refusal or a critical disk condition. The step decides
 * where one code means different things: an existing file is success for a create but kOther
 * elsewhere. Win32Files passes the step that failed, while Win32Handles::WriteOutput passes kWrite
 * for standard output too.
 */
#include "platform/win32/win32_errors.h"

#include <windows.h>

namespace solfara::platform {
FileStatus StatusOfWin32Error(std::uint32_t error, FileStep step) {
  switch (error) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      // Made meanwhile by someone else: it is there to be opened.
      return step == FileStep::kCreate ? FileStatus{} : Refusal(FileError::kOther);
    case ERROR_FILE_NOT_FOUND:
      return Refusal(FileError::kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return Refusal(FileError::kPathNotFound);
    case ERROR_ACCESS_DENIED:
      // Only an open is tried again in another mode; elsewhere a refusal is an access error.
      return Refusal(step == FileStep::kOpen ? FileError::kAccessDenied : FileError::kOther);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Refusal(FileError::kSharingViolation);
    case ERROR_TOO_MANY_OPEN_FILES:
      return Refusal(FileError::kNoHandle);
    case ERROR_CANNOT_MAKE:
      // DOS's "directory full".
      return Refusal(step == FileStep::kCreate ? FileError::kNoRoom : FileError::kOther);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      // The create is tested first, so a full disk there gives kNoRoom whatever WritesMedium says
      // of that step.
      if (step == FileStep::kCreate) return Refusal(FileError::kNoRoom);
      return Refusal(WritesMedium(step) ? FileError::kDiskFull : FileError::kOther);
    // The group matters to WriteOutput, which reports critical conditions and ignores refusals:
    // moving a code between the groups changes whether failed output is noticed.
    case ERROR_WRITE_PROTECT:
      return DiskCritical(CriticalKind::kWriteProtect);
    case ERROR_BAD_UNIT:
    case ERROR_INVALID_DRIVE:
      return DiskCritical(CriticalKind::kUnknownUnit);
    case ERROR_NOT_READY:
      return DiskCritical(CriticalKind::kNotReady);
    case ERROR_NOT_DOS_DISK:
      return DiskCritical(CriticalKind::kUnknownMedia);  // DOS's "unknown media type"
    case ERROR_WRITE_FAULT:
      return DiskCritical(CriticalKind::kWriteFault);
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
      return DiskCritical(CriticalKind::kOther);
    // Codes not listed are plain refusals, such as ERROR_BROKEN_PIPE, so WriteOutput drops the
    // rest of the text without an error.
    default:
      return Refusal(FileError::kOther);
  }
}

}  // namespace solfara::platform
