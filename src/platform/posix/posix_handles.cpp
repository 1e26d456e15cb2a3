#include "platform/posix/posix_handles.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/posix_calls.h"

namespace solfara::platform {

PosixHandles::PosixHandles() : input_console_(IsTerminal(0)), output_console_(IsTerminal(1)) {}

std::optional<std::uint8_t> PosixHandles::ReadInput() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = Repeated([&] { return ::read(0, &byte, 1); });
    if (n == 1) return byte;
    // A non-blocking input from the parent has nothing yet: its bytes are still to come.
    if (n < 0 && errno == EAGAIN && WaitReady(0, POLLIN, -1)) continue;
    return std::nullopt;  // the end of the input, or an input that cannot be read
  }
}

FileStatus PosixHandles::WriteOutput(std::string_view bytes) {
  errno = 0;
  // A full disk, a closed pipe or a closed handle goes unnoticed; a device error does not.
  if (!WriteAll(1, bytes.data(), bytes.size()) && errno == EIO) {
    return FileStatus{FileError::kCritical, CriticalError{CriticalKind::kOther, false, false}};
  }
  return {};
}

}  // namespace solfara::platform
