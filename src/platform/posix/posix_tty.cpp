#include "platform/posix/posix_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_signals.h"

namespace solfara::platform {
namespace {

// The milliseconds until the deadline, none when it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

PosixTty::PosixTty(bool input_is_terminal, bool output_is_terminal)
    : input_is_terminal_(input_is_terminal), output_is_terminal_(output_is_terminal) {}

PosixTty::~PosixTty() {
  if (tty_fd_ >= 0) ::close(tty_fd_);
}

void PosixTty::Open() {
  if (opened_) return;
  opened_ = true;
  if (!input_is_terminal_ || !output_is_terminal_) {
    tty_fd_ = Repeated([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
  }
  screen_fd_ = output_is_terminal_ ? 1 : tty_fd_;
  key_fd_ = input_is_terminal_ ? 0 : tty_fd_;
}

bool PosixTty::HasScreen() {
  Open();
  return screen_fd_ >= 0;
}

bool PosixTty::HasKeys() {
  Open();
  return key_fd_ >= 0;
}

// The handlers that give the terminal back are in force before anything changes it.
void PosixTty::Take() {
  if (taken_) return;
  taken_ = true;
  Open();
  if (key_fd_ >= 0 && GetModes(key_fd_, saved_modes_)) {
    have_saved_modes_ = true;
    raw_modes_ = saved_modes_;
    // The line ends are translated as in the normal mode (ICRNL, INLCR and IGNCR stay as they
    // were found), since the key decoder takes CR and LF alike as Enter. Bytes that arrive
    // while the terminal is raw and that the program does not read belong to the next
    // program, and the kernel translates input as it comes, by the modes then in force: the
    // bytes already waiting keep their raw form when the normal mode returns (turning ICANON
    // on only makes them one line as they stand, with no line end added). Had CR stayed CR, a
    // line pasted after the last answer would reach a shell that reads cooked lines (dash)
    // with no line end, and run glued to the next one typed. Reading them away and pushing
    // them back (TIOCSTI) is no way out: newer kernels refuse it (dev.tty.legacy_tiocsti), and
    // bytes that arrive in between would pass those pushed back.
    raw_modes_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | IXON | IXOFF);
    raw_modes_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_modes_.c_cflag |= CS8;
    raw_modes_.c_cc[VMIN] = 1;
    raw_modes_.c_cc[VTIME] = 0;
  }
  if (screen_fd_ >= 0 || key_fd_ >= 0) {
    InstallTerminalHandlers(screen_fd_, key_fd_, have_saved_modes_ ? &saved_modes_ : nullptr,
                            raw_modes_);
  }
}

bool PosixTty::SetModes(bool raw) {
  return platform::SetModes(key_fd_, raw ? raw_modes_ : saved_modes_);
}

bool PosixTty::Write(std::string_view bytes) {
  return WriteAll(screen_fd_, bytes.data(), bytes.size());
}

WindowSize PosixTty::Size() {
  winsize size{};
  if (!HasScreen() || !Control(screen_fd_, TIOCGWINSZ, &size)) return {};
  return WindowSize{size.ws_col, size.ws_row};
}

bool PosixTty::InForeground() {
  return HasScreen() && platform::InForeground(screen_fd_);
}

bool PosixTty::InBackground(bool keys) {
  Open();
  return platform::InBackground(keys ? key_fd_ : screen_fd_);
}

// Job control stops a background program that needs its terminal, as it would stop one that
// wrote to it; "fg" lets it go on. A stop that does not come (an orphaned group, SIGTTOU
// ignored) leaves it running.
void PosixTty::StopForTerminal() {
  ::kill(0, SIGTTOU);
}

// A stop waits while the terminal is the program's: it is told here, between keys, and a window
// change or a continue ends the wait, so that the screen can follow at once.
Happened PosixTty::Wait(int timeout_ms, bool keys) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd p[3] = {{SignalEvents(), POLLIN, 0},
                 {keys ? WaitingStops() : -1, POLLIN, 0},
                 {keys ? key_fd_ : -1, POLLIN, 0}};
  if (keys && key_fd_ < 0) return {TerminalEvent::kHangUp};
  if (p[0].fd < 0 && p[2].fd < 0) return {TerminalEvent::kDeadline};  // nothing is told yet
  for (;;) {
    const int ready = ::poll(p, 3, timeout_ms < 0 ? -1 : MillisecondsUntil(deadline));
    // Not Repeated: the time left is counted again.
    if (ready < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (ready == 0) return {TerminalEvent::kDeadline};
    if (ready < 0) return {TerminalEvent::kHangUp};
    if ((p[0].revents & POLLIN) != 0) {
      const SignalEvent told = TakeSignalEvent();
      if (told == SignalEvent::kResize) return {TerminalEvent::kResize};
      if (told == SignalEvent::kContinue) return {TerminalEvent::kContinue};
      if (p[1].revents == 0 && p[2].revents == 0) continue;
    }
    if ((p[1].revents & POLLIN) != 0) return {TerminalEvent::kStop};
    if (p[2].revents == 0) continue;
    // One byte: what is not needed stays in the terminal for the next program.
    char byte = 0;
    const ssize_t n = ::read(key_fd_, &byte, 1);
    if (n == 1) return {TerminalEvent::kByte, byte};
    // Interrupted, or a non-blocking terminal whose byte another reader took: wait again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return {TerminalEvent::kHangUp};
  }
}

void PosixTty::TakeStop() {
  platform::TakeStop();
}

bool PosixTty::BytesWaiting() {
  int waiting = 0;
  return HasKeys() && Control(key_fd_, FIONREAD, &waiting) && waiting > 0;
}

void PosixTty::DropTypedAhead() {
  if (HasKeys()) (void)Repeated([&] { return ::tcflush(key_fd_, TCIFLUSH); });
}

void PosixTty::SetHandlerSequences(std::string_view give_back, std::string_view take_again) {
  platform::SetHandlerSequences(give_back, take_again);
}

void PosixTty::SetHandlerRaw(bool raw) {
  platform::SetHandlerRaw(raw);
}

void PosixTty::HoldStops(bool hold) {
  platform::HoldStops(hold);
}

}  // namespace solfara::platform
