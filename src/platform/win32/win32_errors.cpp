#include "platform/win32/win32_errors.h"

#include <windows.h>

namespace solfara::platform {
namespace {

struct ErrorRow {
  DWORD error;
  FileCondition condition;
};

constexpr ErrorRow kConditions[] = {
    {ERROR_SUCCESS, FileCondition::kNone},
    {ERROR_FILE_NOT_FOUND, FileCondition::kNotFound},
    {ERROR_PATH_NOT_FOUND, FileCondition::kPathNotFound},
    {ERROR_INVALID_NAME, FileCondition::kPathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, FileCondition::kPathNotFound},
    {ERROR_FILE_EXISTS, FileCondition::kExists},
    {ERROR_ALREADY_EXISTS, FileCondition::kExists},
    {ERROR_ACCESS_DENIED, FileCondition::kAccessRefused},
    {ERROR_SHARING_VIOLATION, FileCondition::kBusy},
    {ERROR_LOCK_VIOLATION, FileCondition::kBusy},
    {ERROR_TOO_MANY_OPEN_FILES, FileCondition::kTooManyOpen},
    {ERROR_CANNOT_MAKE, FileCondition::kDirectoryFull},  // DOS's "directory full"
    {ERROR_DISK_FULL, FileCondition::kNoSpace},
    {ERROR_HANDLE_DISK_FULL, FileCondition::kNoSpace},
    {ERROR_WRITE_PROTECT, FileCondition::kWriteProtected},
    {ERROR_BAD_UNIT, FileCondition::kNoDevice},
    {ERROR_INVALID_DRIVE, FileCondition::kNoDevice},
    {ERROR_NOT_READY, FileCondition::kNoMedium},
    {ERROR_NOT_DOS_DISK, FileCondition::kUnknownMedium},  // DOS's "unknown media type"
    {ERROR_WRITE_FAULT, FileCondition::kWriteFault},
    {ERROR_BAD_COMMAND, FileCondition::kDeviceFailure},
    {ERROR_CRC, FileCondition::kDeviceFailure},
    {ERROR_SEEK, FileCondition::kDeviceFailure},
    {ERROR_SECTOR_NOT_FOUND, FileCondition::kDeviceFailure},
    {ERROR_READ_FAULT, FileCondition::kDeviceFailure},
    {ERROR_GEN_FAILURE, FileCondition::kDeviceFailure},
};

}  // namespace

FileCondition ConditionOfWin32Error(std::uint32_t error) {
  for (const ErrorRow& row : kConditions) {
    if (row.error == error) return row.condition;
  }
  return FileCondition::kOther;
}

}  // namespace solfara::platform
