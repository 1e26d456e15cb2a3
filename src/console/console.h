// The console: everything the launcher shows and reads, on the text screen or
// through redirected standard handles.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "console/site.h"
#include "platform/platform.h"

namespace solfara::console {

using platform::Bytes;
using platform::CellPosition;

class Ending;

class Console {
 public:
  explicit Console(platform::Machine& machine);

  /// Fixes the redirection of both standard handles and the screen geometry.
  void Start();
  /// Connects the failure reports, which input and critical errors end in.
  void AttachEnding(Ending* ending) { ending_ = ending; }

  void PrintText(std::string_view text);
  void PrintLine(std::string_view text);
  void PrintNumber(float value);
  void NewLine();
  void Beep();
  void ClearScreen();
  void ToggleKeyLine();
  /// Gives the screen and the keyboard to a command: cursor at the console position.
  void HandOverCursor();
  void RetakeCursor();

  /// Prompt, "? ", a typed line, one item taken out of it.
  Bytes ReadItem(std::string_view prompt);
  /// Prompt as it is, a typed line taken whole.
  Bytes ReadLine(std::string_view prompt);

  /// Raw characters through the direct console output: CR and LF move, BEL rings.
  void DirectOutput(std::string_view text);

  bool InputRedirected() const { return input_redirected_; }
  bool OutputRedirected() const { return output_redirected_; }
  /// Both standard handles are the console, and the terminal is the program's now.
  bool Interactive() const;

  /// Makes the text of an item; a test may put a failing one in its place.
  using TextMaker = std::function<Bytes(std::string_view)>;
  void SetTextMaker(TextMaker maker) { make_text_ = std::move(maker); }

 private:
  struct Source;

  // Screen side.
  // Plain bytes to standard output: it is redirected, or the terminal is another program's.
  bool Plain() const;
  void ClaimTerminal();  // waits for the foreground when the terminal is needed
  bool SyncSize();       // takes a new window size; whether it changed
  void Settle();         // before an operation draws: the size, and the position after a command
  CellPosition& Position();
  void ScreenNextRow();  // the column stays
  void ScreenLineEnd();
  void ScreenWrite(std::string_view text);
  void KeepInWindow();
  void ShowCursor();
  void DrawKeyLine();
  void Flush();
  // Both sides.
  void LineEnd();
  void PrintItem(std::string_view item);
  void WriteRedirected(std::string_view bytes);
  void WritePlain(std::string_view text);  // no fit rule

  // Input side.
  void OpenKeyboard();
  Bytes EditLine();
  platform::Key NextKey(Source& source);
  bool EchoOnScreen() const { return !(input_redirected_ && output_redirected_); }
  CellPosition PlaceOf(std::size_t index, bool wrapped) const;
  void MoveTo(const EditState& s, std::size_t index);
  void Reanchor(const EditState& s);
  void Redraw(const EditState& s, std::size_t from, std::size_t old_length);

  platform::Machine& machine_;
  Ending* ending_ = nullptr;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  int width_ = 80;
  int height_ = 25;
  std::optional<CellPosition> position_;  // asked of the terminal when first needed
  bool retake_ = false;                   // a command has run: the position is where it left it
  int output_column_ = 1;
  bool key_line_shown_ = false;
  // Where the line being edited starts on the screen; the row goes down as the window scrolls.
  int line_row_ = 1;
  int line_column_ = 1;
  int scrolls_ = 0;
  TextMaker make_text_;
};

}  // namespace solfara::console
