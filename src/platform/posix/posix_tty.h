// The terminal device as the program stands at it: the handles its screen is drawn on and its
// keys come from (a standard handle, or /dev/tty where that one is redirected), opened only
// when first needed; its modes, read and the handlers that give the terminal back installed
// only when it is first taken; and the one wait, over the keys' handle and the handles that
// tell window changes, continues and stops. It decides nothing: PosixTerminal does.
#pragma once

#include <termios.h>

#include "platform/posix/terminal_port.h"

namespace solfara::platform {

class PosixTty final : public TerminalPort {
 public:
  /// Which standard handles are the terminal, as the standard handles were found.
  PosixTty(bool input_is_terminal, bool output_is_terminal);
  ~PosixTty() override;
  PosixTty(const PosixTty&) = delete;
  PosixTty& operator=(const PosixTty&) = delete;

  bool HasScreen() override;
  bool HasKeys() override;
  void Take() override;
  bool Taken() const override { return taken_; }
  bool HasModes() const override { return have_saved_modes_; }
  bool SetModes(bool raw) override;
  bool Write(std::string_view bytes) override;
  WindowSize Size() override;
  bool InForeground() override;
  bool InBackground(bool keys) override;
  void StopForTerminal() override;
  Happened Wait(int timeout_ms, bool keys) override;
  void TakeStop() override;
  bool BytesWaiting() override;
  void DropTypedAhead() override;
  void SetHandlerSequences(std::string_view give_back, std::string_view take_again) override;
  void SetHandlerRaw(bool raw) override;
  void HoldStops(bool hold) override;

 private:
  void Open();

  bool input_is_terminal_;
  bool output_is_terminal_;
  bool opened_ = false;
  bool taken_ = false;
  int tty_fd_ = -1;     // /dev/tty, opened when a standard handle is not the terminal
  int screen_fd_ = -1;  // where the screen is drawn
  int key_fd_ = -1;     // where keys come from
  bool have_saved_modes_ = false;
  termios saved_modes_{};
  termios raw_modes_{};
};

}  // namespace solfara::platform
