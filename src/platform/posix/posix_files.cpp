#include "platform/posix/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_signals.h"

namespace solfara::platform {

// A record's offset of 2 GiB or more, and the size of a file that large, fit on every target
// (a 32-bit one is built with 64-bit file offsets).
static_assert(sizeof(off_t) >= 8, "file offsets of 64 bits");

namespace {

// Takes an open file description lock of the type, waiting for another holder at most
// kLockWait; false when it is still held by then. A file system without locks (some network
// ones) takes the file as it is.
bool Lock(int fd, short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (Repeated([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); }) == 0) return true;
    if (errno != EAGAIN && errno != EACCES) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds{32});
  }
}

}  // namespace

bool PosixFiles::CurrentDirectoryExists() {
  // A removed directory can still be stood in; it has no links left.
  struct stat info {};
  return Repeated([&] { return ::stat(".", &info); }) == 0 && info.st_nlink > 0;
}

// Names are opened relative to the current directory, so that neither the length of its
// full path nor the rights on its parents matter.
OpenResult PosixFiles::Open(std::string_view name, AccessMode mode) {
  const std::string path(name);
  int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  flags |= mode == AccessMode::kReadWrite   ? O_RDWR
           : mode == AccessMode::kWriteOnly ? O_WRONLY
                                            : O_RDONLY;
  // Only a regular file is a configuration file; a FIFO or a device is never waited on.
  struct stat info {};
  if (Repeated([&] { return ::stat(path.c_str(), &info); }) == 0 && !S_ISREG(info.st_mode)) {
    return OpenResult{FileCondition::kNotAFile, -1};
  }
  const int fd = Repeated([&] { return ::open(path.c_str(), flags); });
  if (fd < 0) return OpenResult{ConditionOfErrno(errno), -1};
  if (Repeated([&] { return ::fstat(fd, &info); }) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return OpenResult{FileCondition::kNotAFile, -1};
  }
  // On a regular file O_NONBLOCK changes nothing: flags that cannot be read are left as they are.
  const int now = Repeated([&] { return ::fcntl(fd, F_GETFL); });
  if (now >= 0) Repeated([&] { return ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK); });
  struct statvfs volume {};
  const bool read_only_volume =
      Repeated([&] { return ::fstatvfs(fd, &volume); }) == 0 && (volume.f_flag & ST_RDONLY) != 0;
  Opened(fd, fd);
  return OpenResult{FileCondition::kNone, fd, read_only_volume};
}

FileCondition PosixFiles::Create(std::string_view name) {
  const std::string path(name);
  const int fd = Repeated([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  });
  if (fd < 0) return ConditionOfErrno(errno);
  ::close(fd);
  return FileCondition::kNone;
}

bool PosixFiles::TakeLock(int& fd, LockFor what) {
  return Lock(fd, what == LockFor::kSave ? F_WRLCK : F_RDLCK);
}

TransferResult PosixFiles::Read(const int& fd, std::uint32_t offset, char* buffer,
                                std::size_t size) {
  const ssize_t n = Repeated([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
  if (n >= 0) return TransferResult{FileCondition::kNone, static_cast<std::size_t>(n)};
  return TransferResult{ConditionOfErrno(errno), 0};
}

TransferResult PosixFiles::Write(const int& fd, std::uint32_t offset, std::string_view bytes) {
  // A file too large for the process's limit is a full disk, never the end of the program.
  Ignore(SIGXFSZ);
  const ssize_t n = Repeated(
      [&] { return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  if (n < 0) return TransferResult{ConditionOfErrno(errno), 0};
  return TransferResult{FileCondition::kNone, static_cast<std::size_t>(n)};
}

FileCondition PosixFiles::Flush(const int& fd) {
  if (Repeated([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) {
    return ConditionOfErrno(errno);
  }
  return FileCondition::kNone;
}

FileCondition PosixFiles::Release(const int& fd) {
  // After EINTR the handle is closed all the same: it is not closed again.
  if (::close(fd) != 0 && errno != EINTR) return ConditionOfErrno(errno);
  return FileCondition::kNone;
}

}  // namespace solfara::platform
