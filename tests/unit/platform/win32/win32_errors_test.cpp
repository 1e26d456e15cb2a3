// What each GetLastError value means at each file step, as Windows documents the values: the
// condition the layer names, taken through the core's table.
#include "platform/win32/win32_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "config/config_file.h"
#include "file_meaning.h"

namespace solfara::platform {
namespace {

using config::FileStep;
using failures::FailureCode;

TEST(ConditionOfWin32ErrorTest, EachErrorAtEachStep) {
  constexpr auto kOpen = FileStep::kOpen;
  constexpr auto kCreate = FileStep::kCreate;
  constexpr auto kRead = FileStep::kRead;
  constexpr auto kWrite = FileStep::kWrite;
  constexpr auto kClose = FileStep::kClose;
  constexpr auto kAccess = FailureCode::kPathFileAccessError;
  constexpr auto kIo = FailureCode::kDeviceIoError;
  struct Case {
    DWORD error;
    FileStep step;
    std::optional<FailureCode> failure;
    bool retried = false;  // an open tried again in the next mode first
  } const kCases[] = {
      {ERROR_SUCCESS, kOpen, std::nullopt},
      {ERROR_FILE_NOT_FOUND, kOpen, FailureCode::kFileNotFound},  // missing again when created
      {ERROR_FILE_EXISTS, kCreate, std::nullopt},                 // made meanwhile: open it
      {ERROR_ALREADY_EXISTS, kCreate, std::nullopt},
      {ERROR_PATH_NOT_FOUND, kOpen, FailureCode::kPathNotFound},
      {ERROR_PATH_NOT_FOUND, kCreate, FailureCode::kPathNotFound},
      {ERROR_INVALID_NAME, kOpen, FailureCode::kPathNotFound},
      {ERROR_FILENAME_EXCED_RANGE, kOpen, FailureCode::kPathNotFound},
      {ERROR_ACCESS_DENIED, kOpen, kAccess, true},
      {ERROR_ACCESS_DENIED, kCreate, kAccess},
      {ERROR_ACCESS_DENIED, kWrite, kAccess},  // a file opened for reading only
      {ERROR_SHARING_VIOLATION, kOpen, FailureCode::kPermissionDenied, true},
      {ERROR_LOCK_VIOLATION, kRead, FailureCode::kPermissionDenied},
      {ERROR_LOCK_VIOLATION, kWrite, FailureCode::kPermissionDenied},
      {ERROR_TOO_MANY_OPEN_FILES, kOpen, kAccess},
      {ERROR_CANNOT_MAKE, kCreate, FailureCode::kTooManyFiles},  // DOS's directory full
      {ERROR_DISK_FULL, kCreate, FailureCode::kTooManyFiles},
      {ERROR_DISK_FULL, kWrite, FailureCode::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kWrite, FailureCode::kDiskFull},
      {ERROR_DISK_FULL, kClose, FailureCode::kDiskFull},  // met making the file durable
      {ERROR_DISK_FULL, kRead, kAccess},
      {ERROR_WRITE_PROTECT, kWrite, FailureCode::kPermissionDenied},
      {ERROR_WRITE_PROTECT, kCreate, FailureCode::kPermissionDenied},
      {ERROR_BAD_UNIT, kOpen, FailureCode::kDeviceUnavailable},
      {ERROR_INVALID_DRIVE, kOpen, FailureCode::kDeviceUnavailable},
      {ERROR_NOT_READY, kOpen, FailureCode::kDiskNotReady},
      {ERROR_NOT_DOS_DISK, kRead, FailureCode::kDiskMediaError},
      {ERROR_WRITE_FAULT, kWrite, FailureCode::kDeviceFault},
      {ERROR_BAD_COMMAND, kRead, kIo},
      {ERROR_CRC, kRead, kIo},
      {ERROR_SEEK, kRead, kIo},
      {ERROR_SECTOR_NOT_FOUND, kRead, kIo},
      {ERROR_READ_FAULT, kRead, kIo},
      {ERROR_GEN_FAILURE, kWrite, kIo},
      {ERROR_INVALID_HANDLE, kClose, kAccess},
      {ERROR_NETNAME_DELETED, kRead, kAccess},
  };
  for (const Case& c : kCases) {
    testing::ExpectMeaning(ConditionOfWin32Error(c.error), c.step, c.failure, c.retried,
                           std::to_string(c.error));
  }
}

}  // namespace
}  // namespace solfara::platform
