// What an errno means at each file step of the POSIX layer: the condition the layer names,
// taken through the core's table.
#include "platform/posix/posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "config/config_file.h"
#include "file_meaning.h"

namespace solfara::platform {
namespace {

using config::FileStep;
using failures::FailureCode;

TEST(ConditionOfErrnoTest, EachErrnoAtEachStep) {
  constexpr auto kOpen = FileStep::kOpen;
  constexpr auto kCreate = FileStep::kCreate;
  constexpr auto kRead = FileStep::kRead;
  constexpr auto kWrite = FileStep::kWrite;
  constexpr auto kClose = FileStep::kClose;
  constexpr auto kAccess = FailureCode::kPathFileAccessError;
  struct Case {
    int error;
    FileStep step;
    std::optional<FailureCode> failure;
    bool retried = false;  // an open tried again in the next mode first
  } const kCases[] = {
      {ENOENT, kOpen, FailureCode::kFileNotFound},    // missing again after it was created
      {ENOENT, kCreate, FailureCode::kPathNotFound},  // a directory of the path is missing
      {EEXIST, kCreate, std::nullopt},                // made meanwhile: open it
      {ENOTDIR, kOpen, FailureCode::kPathNotFound},
      {ENAMETOOLONG, kOpen, FailureCode::kPathNotFound},
      {EACCES, kOpen, kAccess, true},
      {EPERM, kOpen, kAccess, true},
      {EROFS, kOpen, kAccess, true},
      {EACCES, kCreate, kAccess},
      {EROFS, kCreate, FailureCode::kPermissionDenied},  // write-protected
      {ENOSPC, kCreate, FailureCode::kTooManyFiles},
      {EDQUOT, kCreate, FailureCode::kTooManyFiles},
      {ENOSPC, kWrite, FailureCode::kDiskFull},
      {EDQUOT, kWrite, FailureCode::kDiskFull},
      {EFBIG, kWrite, FailureCode::kDiskFull},
      {ENOSPC, kClose, FailureCode::kDiskFull},  // met making the file durable
      {EDQUOT, kClose, FailureCode::kDiskFull},
      {ENOSPC, kRead, kAccess},
      {ETXTBSY, kOpen, FailureCode::kPermissionDenied, true},
      {EAGAIN, kRead, FailureCode::kPermissionDenied},
      {ENXIO, kOpen, FailureCode::kDeviceUnavailable},
      {ENODEV, kOpen, FailureCode::kDeviceUnavailable},
      {ENOMEDIUM, kOpen, FailureCode::kDiskNotReady},
      {EMEDIUMTYPE, kOpen, FailureCode::kDiskMediaError},
      {EIO, kWrite, FailureCode::kDeviceFault},
      {EIO, kClose, FailureCode::kDeviceFault},
      {EIO, kRead, FailureCode::kDeviceIoError},
      {EMFILE, kOpen, kAccess},
      {ENFILE, kOpen, kAccess},
      {EBADF, kWrite, kAccess},  // a file opened for reading only
      {EISDIR, kOpen, kAccess},
      {ELOOP, kOpen, kAccess},
      {0, kWrite, std::nullopt},
  };
  for (const Case& c : kCases) {
    testing::ExpectMeaning(ConditionOfErrno(c.error), c.step, c.failure, c.retried,
                           std::to_string(c.error));
  }
}

}  // namespace
}  // namespace solfara::platform
