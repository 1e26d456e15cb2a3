// What each GetLastError value means at each file step, as Windows documents the values.
#include "platform/win32/win32_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace solfara::platform {
namespace {

// The meaning of an error depends on the step it came from, so each row pairs the two.
// ERROR_DISK_FULL shows why: it is kNoRoom when creating, kDiskFull when writing or flushing, and
// kOther when reading. In the same way ERROR_ACCESS_DENIED is kAccessDenied at the open but kOther
// at the create and the write.
TEST(StatusOfWin32ErrorTest, EachErrorAtEachStep) {
  constexpr auto kOpen = FileStep::kOpen;
  constexpr auto kCreate = FileStep::kCreate;
  constexpr auto kRead = FileStep::kRead;
  constexpr auto kWrite = FileStep::kWrite;
  constexpr auto kFlush = FileStep::kFlush;
  constexpr auto kClose = FileStep::kClose;
  // One row is the pair of inputs followed by the two parts of the status expected from them.
  struct Case {
    DWORD error;
    FileStep step;
    FileError condition;
    // Rows of other conditions give {}, a zero value that the loop does not compare, so it says
    // nothing about what the status holds there.
    CriticalKind critical;  // for kCritical only
  } const kCases[] = {
      {ERROR_SUCCESS, kOpen, FileError::kNone, {}},
      {ERROR_FILE_NOT_FOUND, kOpen, FileError::kFileNotFound, {}},  // then created
      {ERROR_FILE_EXISTS, kCreate, FileError::kNone, {}},           // made meanwhile: open it
      {ERROR_PATH_NOT_FOUND, kOpen, FileError::kPathNotFound, {}},
      {ERROR_PATH_NOT_FOUND, kCreate, FileError::kPathNotFound, {}},
      {ERROR_INVALID_NAME, kOpen, FileError::kPathNotFound, {}},
      {ERROR_FILENAME_EXCED_RANGE, kOpen, FileError::kPathNotFound, {}},
      {ERROR_ACCESS_DENIED, kOpen, FileError::kAccessDenied, {}},  // tried again in the next mode
      {ERROR_ACCESS_DENIED, kCreate, FileError::kOther, {}},
      {ERROR_ACCESS_DENIED, kWrite, FileError::kOther, {}},  // a file opened for reading only
      {ERROR_SHARING_VIOLATION, kOpen, FileError::kSharingViolation, {}},
      {ERROR_LOCK_VIOLATION, kRead, FileError::kSharingViolation, {}},
      {ERROR_LOCK_VIOLATION, kWrite, FileError::kSharingViolation, {}},
      {ERROR_TOO_MANY_OPEN_FILES, kOpen, FileError::kNoHandle, {}},
      {ERROR_CANNOT_MAKE, kCreate, FileError::kNoRoom, {}},  // DOS's directory full
      {ERROR_DISK_FULL, kCreate, FileError::kNoRoom, {}},
      {ERROR_DISK_FULL, kWrite, FileError::kDiskFull, {}},
      {ERROR_HANDLE_DISK_FULL, kWrite, FileError::kDiskFull, {}},
      {ERROR_DISK_FULL, kFlush, FileError::kDiskFull, {}},  // met making the file durable
      {ERROR_DISK_FULL, kRead, FileError::kOther, {}},
      {ERROR_WRITE_PROTECT, kWrite, FileError::kCritical, CriticalKind::kWriteProtect},
      {ERROR_WRITE_PROTECT, kCreate, FileError::kCritical, CriticalKind::kWriteProtect},
      {ERROR_BAD_UNIT, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ERROR_INVALID_DRIVE, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ERROR_NOT_READY, kOpen, FileError::kCritical, CriticalKind::kNotReady},
      {ERROR_NOT_DOS_DISK, kRead, FileError::kCritical, CriticalKind::kUnknownMedia},
      {ERROR_WRITE_FAULT, kWrite, FileError::kCritical, CriticalKind::kWriteFault},
      {ERROR_BAD_COMMAND, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_CRC, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_SEEK, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_SECTOR_NOT_FOUND, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_READ_FAULT, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_GEN_FAILURE, kWrite, FileError::kCritical, CriticalKind::kOther},
      {ERROR_INVALID_HANDLE, kClose, FileError::kOther, {}},
      {ERROR_NETNAME_DELETED, kRead, FileError::kOther, {}},
  };
  for (const Case& c : kCases) {
    const FileStatus status = StatusOfWin32Error(c.error, c.step);
    // The message carries the error number and the step, cast to a number for printing, because
    // one error stands in several rows and would not identify the failing one.
    EXPECT_EQ(status.error, c.condition) << c.error << " at " << static_cast<int>(c.step);
    // The critical details are compared just for kCritical rows, where the table gives a real
    // kind.
    if (c.condition == FileError::kCritical) {
      EXPECT_EQ(status.critical.kind, c.critical) << c.error;
      // Critical rows expect the disk flag whatever their kind, so ERROR_GEN_FAILURE, which has
      // the unspecific kind kOther, must set it as well as ERROR_NOT_READY.
      EXPECT_TRUE(status.critical.disk) << c.error;
    }
  }
}

}  // namespace
}  // namespace solfara::platform
