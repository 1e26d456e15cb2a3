// The screen and the keyboard on the controlling terminal, as one loop of events: what is
// drawn is collected into one write for each change, and every wait (for a key, for the
// answer to the cursor question, for the foreground) is the device's one wait, whose events
// (a byte typed, a window change, a continue, a stop, a hang-up, the time up) this class alone
// reacts to. The device (a TerminalPort: PosixTty) makes the calls; the model (TerminalModel)
// says what each drawing needs; the key buffer (KeyBuffer) takes keys off the bytes read.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/key_buffer.h"
#include "platform/posix/terminal_model.h"
#include "platform/posix/terminal_port.h"

namespace solfara::platform {

class PosixTerminal final : public Screen, public Keyboard {
 public:
  /// On the device; nothing is asked of it until something needs the terminal.
  explicit PosixTerminal(TerminalPort& port) : port_(port) {}
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // Screen
  bool Foreground() const override;
  bool WaitForeground() override;
  int Width() const override;
  int Height() const override;
  int Continues() const override { return continues_; }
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
  // What a wait for a byte ended with.
  enum class Read : std::uint8_t { kByte, kNothing, kChanged, kGone };

  // The loop: the one wait and the reactions to what it gives.
  Read ReadByte(int timeout_ms);
  void React(Happened happened);
  bool TakeEvents();
  bool ReadyToRead();
  bool AwaitForeground(bool keys);
  void Resume();

  // Keys.
  Key NextKey();
  void TakePaste();
  bool AwaitAnswer(CellPosition& at);
  void DropLateAnswer();

  // The device's state as the program set it.
  void Take();
  void SetRaw(bool raw);
  void UpdateHold();
  void UpdateSize() const;
  void UpdateModelSize();

  // Drawing.
  bool BeginDraw(CellPosition at);
  void NoteContinue();
  void Forget();
  void Draw(const std::string& bytes);
  CellPosition CountFromHere();
  void Append(std::string_view bytes);
  void AppendGlyph(unsigned char byte);
  void Write(std::string_view bytes);

  TerminalPort& port_;
  TerminalModel model_;
  KeyBuffer keys_;
  std::string out_;
  std::optional<bool> utf8_;     // the locale's character set is UTF-8
  bool answers_reports_ = true;  // the terminal answers the cursor position question
  bool raw_ = false;             // the terminal is in raw mode
  bool screen_owned_ = false;    // the scroll region and auto-wrap are the program's
  // The window's size, asked again after each change told, or before the terminal is taken
  // (no change is told before) for each flush; resized_ until the model has it.
  mutable int width_ = 80;
  mutable int rows_ = 25;
  mutable bool size_stale_ = true;
  mutable bool resized_ = false;
  // The last foreground check, good until a continue, a key wait, or before the terminal is
  // taken the next flush.
  mutable std::optional<bool> foreground_;
  bool check_foreground_ = true;  // a key wait has begun: asked before reading
  // What the loop was told, counted here alone: window changes and continues, continues, and
  // each as it was when ReadKey last returned; and what is still to follow from a continue.
  int changes_ = 0;
  int continues_ = 0;
  int told_changes_ = 0;
  int told_continues_ = 0;
  bool retake_ = false;               // the terminal is still to be taken again
  bool model_untold_ = false;         // the model is still to forget what the shell may change
  bool continued_unchecked_ = false;  // the foreground is still to be asked for reading
};

}  // namespace solfara::platform
