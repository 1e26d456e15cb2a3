// The screen and the keyboard on the controlling terminal: what is drawn, collected into one
// write for each change, and the keys. The device (PosixTty) holds the handles, the modes,
// the window's size and the foreground; the model (TerminalModel) says what each drawing
// needs; the key reader (PosixKeyReader) reads keys and the answer to the cursor position
// question among them.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_key_reader.h"
#include "platform/posix/posix_tty.h"
#include "platform/posix/terminal_model.h"

namespace solfara::platform {

class PosixTerminal final : public Screen, public Keyboard, private KeyWaits {
 public:
  /// Which standard handles are the terminal; the terminal itself is opened when first needed.
  PosixTerminal(bool input_is_terminal, bool output_is_terminal);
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
  // KeyWaits
  void BeforeKeyWait() override { Flush(); }
  void BeforeRead() override { Resume(); }

  void UpdateSize();
  void NoteContinue();
  void Forget();
  void Draw(const std::string& bytes);
  CellPosition CountFromHere();
  void Append(std::string_view bytes);
  void AppendGlyph(unsigned char byte);
  void DropLateAnswer();
  void UpdateSignalState();
  void Resume();

  // Opened when first needed, which may be by a question that changes nothing (Width,
  // Foreground); its answers are kept until the window changes or the program stops.
  mutable PosixTty tty_;
  TerminalModel model_;
  PosixKeyReader reader_{tty_, *this};
  std::string out_;
  std::optional<bool> utf8_;     // the locale's character set is UTF-8
  bool answers_reports_ = true;  // the terminal answers the cursor position question
  int seen_continues_ = 0;       // continues after a stop told to the model
  int retaken_continues_ = 0;    // continues after which the terminal was taken again
};

}  // namespace solfara::platform
