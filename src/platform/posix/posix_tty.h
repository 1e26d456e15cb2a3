// The terminal device as the program stands at it: the handles its screen is drawn on and its
// keys come from (a standard handle, or /dev/tty where that one is redirected), opened, with
// the modes read and the handlers that give the terminal back installed, only when first
// needed; raw mode; the window's size; whether the program is in its foreground; and the
// stops held while the terminal is the program's.
#pragma once

#include <termios.h>

#include <optional>

namespace solfara::platform {

class PosixTty {
 public:
  /// Which standard handles are the terminal, as the standard handles were found.
  PosixTty(bool input_is_terminal, bool output_is_terminal);
  ~PosixTty();
  PosixTty(const PosixTty&) = delete;
  PosixTty& operator=(const PosixTty&) = delete;

  /// Where the screen is drawn, or -1 when there is no terminal. Each call here that needs
  /// the terminal opens it first, when it was not yet.
  int ScreenFd();
  /// Where keys come from, or -1.
  int KeyFd();

  /// The window's columns, as it is now.
  int Width();
  /// The window's own rows, as it is now, which may be only 1.
  int Rows();
  /// Whether the window changed since this was last asked.
  bool TakeResize();

  /// Whether the terminal may be touched: it is there and the program is in its foreground.
  /// Asked once, then known until the program stops and goes on, or a key wait begins.
  bool Foreground();
  /// Waits, stopped by job control, until the program is in the foreground of the terminal
  /// behind the handle; false when that cannot come. It is known from then until the next stop.
  bool AwaitForeground(int fd);
  /// A key wait begins: whether the terminal is the program's is asked afresh, once.
  void BeginKeyWait();
  /// Before a wait for a key's byte: not in the background, asked once for each key wait and
  /// again only after a stop; false when the program will never be in the foreground.
  bool ReadyToRead();

  /// Whether the terminal is in raw mode.
  bool Raw() const { return raw_; }
  /// Raw mode on or off; a terminal that refuses raw mode is read as it is.
  void SetRaw(bool raw);
  /// After a continue: raw mode again, if it was on.
  void TakeRawAgain();
  /// Whether the screen's scroll region and auto-wrap are the program's: stops wait for the
  /// key reader while they are, or while the terminal is raw.
  void ScreenOwned(bool owned);

 private:
  void Open();
  void UpdateSize();
  void UpdateHold();
  bool WaitForegroundOf(int fd);

  bool input_is_terminal_;
  bool output_is_terminal_;
  bool opened_ = false;
  int tty_fd_ = -1;     // /dev/tty, opened when a standard handle is not the terminal
  int screen_fd_ = -1;  // where the screen is drawn
  int key_fd_ = -1;     // where keys come from
  int width_ = 80;
  int rows_ = 25;
  int seen_resizes_ = -1;           // window changes taken into the size
  bool resized_ = false;            // since TakeResize was last asked
  std::optional<bool> foreground_;  // the last foreground check, while still good
  int foreground_continues_ = 0;    // continues when it was made
  bool check_foreground_ = true;    // a key wait has begun: ask before reading
  int checked_continues_ = 0;       // continues when the key reader last asked
  bool have_saved_modes_ = false;
  termios saved_modes_{};
  termios raw_modes_{};
  bool raw_ = false;
  bool screen_owned_ = false;
};

}  // namespace solfara::platform
