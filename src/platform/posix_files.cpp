#include "platform/posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "platform/posix_errors.h"

namespace solfara::platform {

bool PosixFiles::CurrentDirectoryExists() {
  // A removed directory can still be stood in; it has no links left.
  struct stat info {};
  return ::stat(".", &info) == 0 && info.st_nlink > 0;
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
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return OpenResult{FileStatus{FileError::kOther, {}}, -1};
  }
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return OpenResult{StatusOfErrno(errno, FileStep::kOpen), -1};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return OpenResult{FileStatus{FileError::kOther, {}}, -1};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct statvfs volume {};
  const bool read_only_volume = ::fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
  handles_[fd] = Handle{};
  return OpenResult{{}, fd, read_only_volume};
}

FileStatus PosixFiles::Create(std::string_view name) {
  const std::string path(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return StatusOfErrno(errno, FileStep::kCreate);
  ::close(fd);
  return {};
}

void PosixFiles::BeginSave(FileHandle handle) {
  Handle& state = handles_[handle];
  if (state.held) return;
  // Another dialogue saving the same file finishes first. A file system without locks
  // (some network ones) still takes the save.
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(handle, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
  }
  state.held = std::make_unique<HeldSignals>();
}

TransferResult PosixFiles::ReadAt(FileHandle handle, std::uint32_t offset, char* buffer,
                                  std::size_t size) {
  for (;;) {
    const ssize_t n = ::pread(handle, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return TransferResult{{}, static_cast<std::size_t>(n)};
    if (errno != EINTR) return TransferResult{StatusOfErrno(errno, FileStep::kRead), 0};
  }
}

TransferResult PosixFiles::WriteAt(FileHandle handle, std::uint32_t offset,
                                   std::string_view bytes) {
  Handle& state = handles_[handle];
  for (;;) {
    const ssize_t n = ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n >= 0) {
      state.written = true;
      return TransferResult{{}, static_cast<std::size_t>(n)};
    }
    if (errno != EINTR) return TransferResult{StatusOfErrno(errno, FileStep::kWrite), 0};
  }
}

FileStatus PosixFiles::Close(FileHandle handle) {
  const auto it = handles_.find(handle);
  Handle state;
  if (it != handles_.end()) {
    state = std::move(it->second);
    handles_.erase(it);
  }
  // A written configuration is made durable before it counts as closed.
  FileStatus status;
  if (state.written && ::fsync(handle) != 0 && errno != EINVAL) {
    status = StatusOfErrno(errno, FileStep::kFlush);
  }
  if (::close(handle) != 0 && errno != EINTR && status.ok()) {
    status = StatusOfErrno(errno, FileStep::kClose);
  }
  return status;  // the held signals act now, with the file whole and closed
}

}  // namespace solfara::platform
