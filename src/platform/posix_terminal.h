// The screen and the keyboard on the controlling terminal: what is drawn, collected into one
// write for each change, keys read one byte at a time, and the cursor position question,
// whose answer arrives among the keys. The terminal device (PosixTty) makes the calls on the
// terminal, and the model (TerminalModel) says what each drawing needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix_tty.h"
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

  void UpdateSize();
  void NoteContinue();
  void Forget();
  void Draw(const std::string& bytes);
  CellPosition CountFromHere();
  void AppendGlyph(unsigned char byte);
  void DropLateAnswer();
  void UpdateSignalState();
  void Resume();
  Read ReadByte(int timeout_ms);
  Key NextKey();
  std::optional<Key> TakeKey(bool no_more);
  bool BytesWaiting();
  bool AwaitAnswer(CellPosition& at);

  // Asked by questions that change nothing (Width, Foreground), and keeps their answers
  // until the window changes or the program stops.
  mutable PosixTty tty_;
  TerminalModel model_;
  std::string out_;
  std::string keys_;               // bytes read from the terminal and not yet taken as keys
  bool question_waiting_ = false;  // asked, and the answer has not come yet
  int told_resizes_ = 0;           // window changes when ReadKey last returned
  int told_continues_ = 0;         // continues when ReadKey last returned
  std::optional<bool> utf8_;       // the locale's character set is UTF-8
  bool answers_reports_ = true;    // the terminal answers the cursor position question
  int seen_continues_ = 0;         // continues after a stop told to the model
  int retaken_continues_ = 0;      // continues after which the terminal was taken again
};

}  // namespace solfara::platform
