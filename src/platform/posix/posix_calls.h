// System calls on the terminal and the standard handles, repeated when a signal interrupts
// them or a non-blocking handle is not ready, and checked before their results are used;
// and the one way the POSIX layer makes a call again. Each is safe in a signal handler.
#pragma once

#include <termios.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace solfara::platform {

/// The failures after which a call is made again.
enum class RepeatOn : std::uint8_t {
  kInterruption,            // EINTR: a signal came first
  kInterruptionOrNotReady,  // EINTR, or EAGAIN: a non-blocking handle was not ready either
};

/// Makes the call, which gives a negative result when it fails, until it succeeds or fails
/// for another reason than those to repeat on; its last result, errno as that left it.
template <typename Call>
auto Repeated(Call call, RepeatOn on = RepeatOn::kInterruption) {
  for (;;) {
    const auto result = call();
    if (result >= 0) return result;
    const bool again =
        errno == EINTR || (on == RepeatOn::kInterruptionOrNotReady && errno == EAGAIN);
    if (!again) return result;
  }
}

/// Waits until the handle is ready for the events or the time (in ms, -1 for none) is up;
/// whether it is ready.
bool WaitReady(int fd, short events, int timeout_ms);
/// Writes all the bytes, waiting while the handle is not ready; whether they all went out.
bool WriteAll(int fd, const char* data, std::size_t size);
/// An ioctl on a terminal, repeated when interrupted; whether it went through.
bool Control(int fd, unsigned long request, void* argument);
/// Whether the handle is a terminal; one that fails with EIO (hung up) still is.
bool IsTerminal(int fd);
/// Reads the terminal's modes; whether they could be read.
bool GetModes(int fd, termios& modes);
/// Sets the terminal's modes once its output has gone out; whether they were set.
bool SetModes(int fd, const termios& modes);
/// Whether the terminal may be touched: the program's process group is its foreground
/// group, or it is a terminal but not the program's controlling one, which no job control
/// takes away. A check that fails for another reason counts as yes, so that a terminal
/// taken is always given back.
bool InForeground(int fd);
/// Whether the terminal is known to be in another process group's hands.
bool InBackground(int fd);

/// Repeats a step of giving the terminal back until it goes through: a failure other than
/// an interruption is tried a few times more, since a terminal gone for good fails at once.
template <typename Step>
bool Insist(Step step) {
  constexpr int kTries = 4;
  for (int i = 0; i < kTries; ++i) {
    if (step()) return true;
  }
  return false;
}

}  // namespace solfara::platform
