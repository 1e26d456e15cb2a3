#include "platform/posix/posix_tty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_signals.h"

namespace solfara::platform {

PosixTty::PosixTty(bool input_is_terminal, bool output_is_terminal)
    : input_is_terminal_(input_is_terminal), output_is_terminal_(output_is_terminal) {}

PosixTty::~PosixTty() {
  if (tty_fd_ >= 0) ::close(tty_fd_);
}

// The handlers that give the terminal back are in force before anything changes it.
void PosixTty::Open() {
  if (opened_) return;
  opened_ = true;
  if (!input_is_terminal_ || !output_is_terminal_) {
    tty_fd_ = Repeated([] { return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
  }
  screen_fd_ = output_is_terminal_ ? 1 : tty_fd_;
  key_fd_ = input_is_terminal_ ? 0 : tty_fd_;
  UpdateSize();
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

int PosixTty::ScreenFd() {
  Open();
  return screen_fd_;
}

int PosixTty::KeyFd() {
  Open();
  return key_fd_;
}

void PosixTty::UpdateSize() {
  const int resizes = Resizes();
  if (resizes == seen_resizes_) return;
  seen_resizes_ = resizes;
  resized_ = true;
  winsize size{};
  if (screen_fd_ >= 0 && Control(screen_fd_, TIOCGWINSZ, &size)) {
    if (size.ws_col > 0) width_ = size.ws_col;
    if (size.ws_row > 0) rows_ = size.ws_row;
  }
}

int PosixTty::Width() {
  Open();
  UpdateSize();
  return width_;
}

int PosixTty::Rows() {
  Open();
  UpdateSize();
  return rows_;
}

bool PosixTty::TakeResize() {
  Open();
  UpdateSize();
  return std::exchange(resized_, false);
}

// Only job control moves the terminal between process groups while the program runs.
bool PosixTty::Foreground() {
  if (ScreenFd() < 0) return false;
  const int continues = Continues();
  if (!foreground_ || foreground_continues_ != continues) {
    foreground_continues_ = continues;
    foreground_ = InForeground(screen_fd_);
  }
  return *foreground_;
}

bool PosixTty::AwaitForeground(int fd) {
  if (!WaitForegroundOf(fd)) return false;
  foreground_ = true;
  foreground_continues_ = Continues();
  return true;
}

bool PosixTty::WaitForegroundOf(int fd) {
  while (InBackground(fd)) {
    // Job control stops a background program that needs its terminal, as it would stop one
    // that wrote to it; "fg" lets it go on. A stop that does not come (an orphaned group,
    // SIGTTOU ignored) leaves the program without a screen.
    HoldStops(false);
    const int before = Continues();
    ::kill(0, SIGTTOU);
    UpdateHold();
    if (Continues() == before) return false;
  }
  return true;
}

void PosixTty::BeginKeyWait() {
  foreground_.reset();
  check_foreground_ = true;
}

// Brought to the background ("bg"), the program waits to be brought back, as a read would.
bool PosixTty::ReadyToRead() {
  if (!check_foreground_ && Continues() == checked_continues_) return true;
  checked_continues_ = Continues();
  const bool known = foreground_ && *foreground_ && foreground_continues_ == checked_continues_;
  if (!known && !AwaitForeground(KeyFd())) return false;
  check_foreground_ = false;
  return true;
}

void PosixTty::SetRaw(bool raw) {
  if (raw == raw_) return;
  Open();
  if (!have_saved_modes_) return;
  // From the background the modes are not ours to change: a stop gave them back already.
  if (!Foreground()) {
    if (!raw) {
      raw_ = false;
      SetHandlerRaw(false);
      UpdateHold();
    }
    return;
  }
  if (raw) {
    SetHandlerRaw(true);  // a handler restores the saved modes whenever they may not be in force
    raw_ = SetModes(key_fd_, raw_modes_);
    if (!raw_) {
      // A terminal that refuses raw mode (perhaps half way) is put back and read as it is.
      Insist([&] { return SetModes(key_fd_, saved_modes_); });
      SetHandlerRaw(false);
    }
  } else {
    Insist([&] { return SetModes(key_fd_, saved_modes_); });
    raw_ = false;
    SetHandlerRaw(false);
  }
  UpdateHold();
}

void PosixTty::TakeRawAgain() {
  if (raw_) Insist([&] { return SetModes(key_fd_, raw_modes_); });
}

void PosixTty::ScreenOwned(bool owned) {
  screen_owned_ = owned;
  UpdateHold();
}

void PosixTty::UpdateHold() {
  HoldStops(raw_ || screen_owned_);
}

}  // namespace solfara::platform
