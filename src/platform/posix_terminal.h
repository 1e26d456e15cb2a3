// The screen and the keyboard on the controlling terminal: raw mode, keys read
// one byte at a time, and the cursor position question, whose answer arrives
// among the keys. What each drawing needs is the model's (TerminalModel).
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/terminal_model.h"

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
  int Continues() const override;
  CellPosition ReadCursor() override;
  void Print(std::string_view bytes) override;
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
  Key ReadWholeKey() override;
  std::optional<Key> PollKey() override;
  void Discard() override;

  /// Gives the terminal back as it was found: modes, scroll region, auto-wrap, cursor shown.
  void Restore();

 private:
  enum class Read : std::uint8_t { kByte, kNothing, kChanged, kGone };

  bool Present() const { return screen_fd_ >= 0; }
  void UpdateSize() const;
  void FollowWindow();
  void NoteContinue();
  void Forget();
  void Draw(const std::string& bytes);
  CellPosition CountFromHere();
  void AppendGlyph(unsigned char byte);
  void SetRaw(bool raw);
  bool KeysWaiting() const;
  Read ReadByte(int timeout_ms);
  Key NextKey();
  bool AwaitAnswer(std::chrono::steady_clock::time_point deadline, CellPosition& at);
  void DropLateAnswer();
  std::optional<Key> TakeKey(bool no_more);
  void UpdateSignalState();
  bool WaitForegroundOf(int fd);
  bool AwaitForeground(int fd);
  void UpdateHold();
  void Resume();

  int tty_fd_ = -1;     // /dev/tty, opened when a standard handle is not the terminal
  int screen_fd_ = -1;  // where the screen is drawn
  int key_fd_ = -1;     // where keys come from
  mutable int width_ = 80;
  mutable int height_ = 25;                 // at least 2, as the console counts rows
  mutable int rows_ = 25;                   // the window's own rows, which may be only 1
  mutable int seen_resizes_ = 0;            // window changes taken into the size
  mutable bool resized_ = false;            // since the model was told
  int seen_continues_ = 0;                  // continues after a stop told to the model
  int retaken_continues_ = 0;               // continues after which the terminal was taken again
  int told_resizes_ = 0;                    // window changes when ReadKey last returned
  int told_continues_ = 0;                  // continues when ReadKey last returned
  mutable std::optional<bool> foreground_;  // the last foreground check, while still good
  mutable int foreground_continues_ = 0;    // continues when it was made
  bool check_foreground_ = true;            // a key wait has begun: ask before reading
  int checked_continues_ = 0;               // continues when the key reader last asked
  std::optional<bool> utf8_;                // the locale's character set is UTF-8
  bool have_saved_modes_ = false;
  termios saved_modes_{};
  termios raw_modes_{};
  bool raw_ = false;
  TerminalModel model_;  // the cursor, and whether the terminal is the program's
  std::string out_;
  std::string keys_;               // bytes read from the terminal and not yet taken as keys
  bool answers_reports_ = true;    // the terminal answers the cursor position question
  bool question_waiting_ = false;  // asked, and the answer has not come yet
};

}  // namespace solfara::platform
