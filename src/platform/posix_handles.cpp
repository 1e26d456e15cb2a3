#include "platform/posix_handles.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/posix_calls.h"

namespace solfara::platform {

PosixHandles::PosixHandles() : input_console_(IsTerminal(0)), output_console_(IsTerminal(1)) {}

std::optional<std::uint8_t> PosixHandles::ReadInput() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(0, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    // A non-blocking input from the parent has nothing yet: its bytes are still to come.
    if (n < 0 && errno == EAGAIN && WaitReady(0, POLLIN, -1)) continue;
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
      if (errno == EAGAIN && WaitReady(1, POLLOUT, -1)) continue;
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
