#include "platform/posix_handles.h"

#include <errno.h>
#include <unistd.h>

namespace solfara::platform {

PosixHandles::PosixHandles()
    : input_console_(::isatty(0) == 1), output_console_(::isatty(1) == 1) {}

std::optional<std::uint8_t> PosixHandles::ReadInput() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(0, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;  // the end of the input, or an input that cannot be read
  }
}

FileStatus PosixHandles::WriteOutput(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(1, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EIO) {
        return FileStatus{FileError::kCritical, CriticalError{CriticalKind::kOther, false, false}};
      }
      break;  // a full disk, a closed pipe or a closed handle goes unnoticed
    }
    if (n == 0) break;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace solfara::platform
