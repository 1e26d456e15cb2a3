// What an errno means at each file step of the POSIX layer.
#include "platform/posix/posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace solfara::platform {
namespace {

// The same errno can mean different things at different steps, so the table pairs each number with
// a step. ENOENT is a missing file when opening but a missing directory when creating; EIO is a
// write fault when writing or flushing but the general critical kind when reading. EEXIST while
// creating is no error at all.
TEST(StatusOfErrnoTest, EachErrnoAtEachStep) {
  // Short names keep each row of the table on one line.
  constexpr auto kOpen = FileStep::kOpen;
  constexpr auto kCreate = FileStep::kCreate;
  constexpr auto kWrite = FileStep::kWrite;
  constexpr auto kFlush = FileStep::kFlush;
  constexpr auto kRead = FileStep::kRead;
  struct Case {
    int error;
    FileStep step;
    FileError condition;
    // Rows with another condition leave this at its zero value, which is a filler and says nothing
    // about the result.
    CriticalKind critical;  // for kCritical only
  } const kCases[] = {
      {ENOENT, kOpen, FileError::kFileNotFound, {}},
      {ENOENT, kCreate, FileError::kPathNotFound, {}},  // a directory of the path is missing
      {EEXIST, kCreate, FileError::kNone, {}},          // made meanwhile: open it
      {ENOTDIR, kOpen, FileError::kPathNotFound, {}},
      {ENAMETOOLONG, kOpen, FileError::kPathNotFound, {}},
      {EACCES, kOpen, FileError::kAccessDenied, {}},  // tried again in the next mode
      {EPERM, kOpen, FileError::kAccessDenied, {}},
      {EROFS, kOpen, FileError::kAccessDenied, {}},
      {EACCES, kCreate, FileError::kOther, {}},
      {EROFS, kCreate, FileError::kCritical, CriticalKind::kWriteProtect},
      {ENOSPC, kCreate, FileError::kNoRoom, {}},
      {EDQUOT, kCreate, FileError::kNoRoom, {}},
      {ENOSPC, kWrite, FileError::kDiskFull, {}},
      {EDQUOT, kWrite, FileError::kDiskFull, {}},
      {EFBIG, kWrite, FileError::kDiskFull, {}},
      {ENOSPC, kFlush, FileError::kDiskFull, {}},  // met making the file durable
      {EDQUOT, kFlush, FileError::kDiskFull, {}},
      {ETXTBSY, kOpen, FileError::kSharingViolation, {}},
      {EAGAIN, kRead, FileError::kSharingViolation, {}},
      {ENXIO, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ENODEV, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ENOMEDIUM, kOpen, FileError::kCritical, CriticalKind::kNotReady},
      {EMEDIUMTYPE, kOpen, FileError::kCritical, CriticalKind::kUnknownMedia},
      {EIO, kWrite, FileError::kCritical, CriticalKind::kWriteFault},
      {EIO, kFlush, FileError::kCritical, CriticalKind::kWriteFault},
      {EIO, kRead, FileError::kCritical, CriticalKind::kOther},
      {EMFILE, kOpen, FileError::kNoHandle, {}},
      {ENFILE, kOpen, FileError::kNoHandle, {}},
      {EBADF, kWrite, FileError::kOther, {}},  // a file opened for reading only
      {EISDIR, kOpen, FileError::kOther, {}},
      {ELOOP, kOpen, FileError::kOther, {}},
  };
  for (const Case& c : kCases) {
    // The function is given the number directly, so no file has to fail and the global errno plays
    // no part.
    const FileStatus status = StatusOfErrno(c.error, c.step);
    // The step is printed as a number because several rows share an errno, and the errno alone
    // would not tell which row failed.
    EXPECT_EQ(status.error, c.condition) << c.error << " at " << static_cast<int>(c.step);
    // The kind is compared for critical errors alone; for the others the test makes no demand on
    // what the status holds there.
    if (c.condition == FileError::kCritical) {
      EXPECT_EQ(status.critical.kind, c.critical) << c.error;
    }
  }
}

}  // namespace
}  // namespace solfara::platform
