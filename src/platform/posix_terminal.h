// The screen and the keyboard on the controlling terminal.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "platform/platform.h"

namespace solfara::platform {

class PosixTerminal final : public Screen, public Keyboard {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // Screen
  bool Foreground() const override;
  bool WaitForeground() override;
  int Width() const override;
  int Height() const override;
  CellPosition ReadCursor() override;
  void PutText(CellPosition at, std::string_view text) override;
  void BlankRow(int row) override;
  void ScrollWindow() override;
  void ScrollScreen() override;
  void MoveCursor(CellPosition to) override;
  void Bell() override;
  void Flush() override;
  void HandOver() override;
  void Retake() override;

  // Keyboard
  void Open() override;
  void Close() override;
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  void Discard() override;

  /// Gives the terminal back as it was found: modes, scroll region, auto-wrap, cursor shown.
  void Restore();

 private:
  bool Present() const { return screen_fd_ >= 0; }
  void UpdateSize() const;
  void Own();
  void Move(CellPosition to);
  void SetRaw(bool raw);
  bool ReadByte(int timeout_ms);
  std::optional<Key> TakeKey(bool no_more);
  std::string KeepingCursor(const std::string& sequence) const;
  std::string GiveBack() const;
  void UpdateSignalState();
  bool WaitForegroundOf(int fd);
  void UpdateHold();
  void Resume();

  int tty_fd_ = -1;     // /dev/tty, opened when a standard handle is not the terminal
  int screen_fd_ = -1;  // where the screen is drawn
  int key_fd_ = -1;     // where keys come from
  mutable int width_ = 80;
  mutable int height_ = 25;
  mutable int seen_resizes_ = 0;  // window changes taken into width_ and height_
  int seen_continues_ = 0;        // continues after which the terminal was taken again
  int region_resizes_ = 0;        // window changes when the scroll region was last set
  std::optional<bool> utf8_;      // the locale's character set is UTF-8
  bool have_saved_modes_ = false;
  termios saved_modes_{};
  termios raw_modes_{};
  bool raw_ = false;
  int cooked_left_ = 0;  // bytes typed ahead in the normal mode, not yet read
  bool owned_ = false;   // scroll region and auto-wrap are ours
  // Where the terminal's cursor is. Relative: the terminal never told, so the position counts
  // from wherever its cursor stood, and the cursor only ever moves relative to it.
  std::optional<CellPosition> cursor_;
  bool relative_ = false;
  std::string out_;
  std::string keys_;  // bytes read from the terminal and not yet taken as keys
  unsigned char erase_ = 127;
  bool answers_reports_ = true;  // the terminal answers the cursor position question
};

}  // namespace solfara::platform
