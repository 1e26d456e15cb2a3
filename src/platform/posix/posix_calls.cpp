#include "platform/posix/posix_calls.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace solfara::platform {

namespace {

constexpr RepeatOn kNotReadyToo = RepeatOn::kInterruptionOrNotReady;

}  // namespace

bool WaitReady(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  return Repeated([&] { return ::poll(&p, 1, timeout_ms); }, kNotReadyToo) > 0;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = Repeated([&] { return ::write(fd, data, size); });
    if (n < 0) {
      // A non-blocking handle from the parent: wait until it takes more.
      if (errno == EAGAIN && WaitReady(fd, POLLOUT, -1)) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Control(int fd, unsigned long request, void* argument) {
  return Repeated([&] { return ::ioctl(fd, request, argument); }, kNotReadyToo) == 0;
}

bool IsTerminal(int fd) {
  termios modes{};
  return Repeated([&] { return ::tcgetattr(fd, &modes); }, kNotReadyToo) == 0 || errno == EIO;
}

bool GetModes(int fd, termios& modes) {
  return Repeated([&] { return ::tcgetattr(fd, &modes); }, kNotReadyToo) == 0;
}

bool SetModes(int fd, const termios& modes) {
  return Repeated([&] { return ::tcsetattr(fd, TCSADRAIN, &modes); }, kNotReadyToo) == 0;
}

bool InForeground(int fd) {
  const pid_t group = Repeated([&] { return ::tcgetpgrp(fd); }, kNotReadyToo);
  if (group >= 0) return group == ::getpgrp();
  // A terminal that is not the controlling one (setsid without -c) has no job control
  // over the program: it is the program's.
  if (errno == ENOTTY) return IsTerminal(fd);
  return errno != EBADF;
}

bool InBackground(int fd) {
  const pid_t group = Repeated([&] { return ::tcgetpgrp(fd); }, kNotReadyToo);
  return group >= 0 && group != ::getpgrp();
}

}  // namespace solfara::platform
