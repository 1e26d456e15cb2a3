/*
 * Wraps descriptor and terminal calls so that callers get a plain true or false. A call cut short
 * by a signal, or refused with EAGAIN, is made again; other errors end the loop. WriteAll goes
 * through WaitReady on EAGAIN, while the terminal calls repeat at once.
 */
#include "platform/posix_calls.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace solfara::platform {

bool WaitReady(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, timeout_ms);
    // A hang-up or an error on the handle also counts as ready; the caller's next call then meets
    // it.
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR && errno != EAGAIN) return false;
  }
}

// False can leave a first part written. If 4 of 10 bytes are taken, the next pass offers the other
// 6.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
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
  for (;;) {
    if (::ioctl(fd, request, argument) == 0) return true;
    if (errno != EINTR && errno != EAGAIN) return false;
  }
}

bool IsTerminal(int fd) {
  termios modes{};
  for (;;) {
    if (::tcgetattr(fd, &modes) == 0) return true;
    // EIO comes from a terminal that has hung up, which still counts as one.
    if (errno != EINTR && errno != EAGAIN) return errno == EIO;
  }
}

bool GetModes(int fd, termios& modes) {
  for (;;) {
    if (::tcgetattr(fd, &modes) == 0) return true;
    if (errno != EINTR && errno != EAGAIN) return false;
  }
}

bool SetModes(int fd, const termios& modes) {
  for (;;) {
    if (::tcsetattr(fd, TCSADRAIN, &modes) == 0) return true;
    if (errno != EINTR && errno != EAGAIN) return false;
  }
}

bool InForeground(int fd) {
  for (;;) {
    const pid_t group = ::tcgetpgrp(fd);
    if (group >= 0) return group == ::getpgrp();
    // A terminal that is not the controlling one (setsid without -c) has no job control
    // over the program: it is the program's.
    if (errno == ENOTTY) return IsTerminal(fd);
    if (errno != EINTR && errno != EAGAIN) return errno != EBADF;
  }
}

// Not the opposite of InForeground: a failed query is false here, so PosixTty::WaitForegroundOf
// stops no program over it.
bool InBackground(int fd) {
  for (;;) {
    const pid_t group = ::tcgetpgrp(fd);
    if (group >= 0) return group != ::getpgrp();
    if (errno != EINTR && errno != EAGAIN) return false;
  }
}

}  // namespace solfara::platform
