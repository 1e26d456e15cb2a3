// The console: everything the launcher shows and reads, on the text screen or
// through redirected standard handles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/failures.h"
#include "console/line_editor.h"
#include "console/site.h"
#include "platform/platform.h"

namespace solfara::console {

using platform::Bytes;
using platform::CellPosition;

class Console {
 public:
  /// Fixes the redirection of both standard handles and the screen geometry; failures of its
  /// steps are reported to failures, each with the site its caller gives.
  Console(platform::Machine& machine, Failures& failures);

  // ---- Output with position tracking (console_output.cpp) ----
  void PrintText(std::string_view text, Site site);
  void PrintLine(std::string_view text, Site site);
  void PrintNumber(float value, Site site);
  void NewLine(Site site);
  void Beep(Site site);
  void ClearScreen();
  void ToggleKeyLine();
  /// Gives the screen and the keyboard to a command: cursor at the console position.
  void HandOverCursor();
  /// After a command: the position is where it left the cursor, asked when next needed.
  void RetakeCursor();
  /// Raw characters through the direct console output: CR and LF move, BEL rings. Never fails.
  void DirectOutput(std::string_view text);

  bool InputRedirected() const { return input_redirected_; }
  bool OutputRedirected() const { return output_redirected_; }
  /// Both standard handles are the console, and the terminal is the program's now.
  bool Interactive() const;

  // ---- Line input (console_input.cpp) ----
  /// Prompt, "? ", a typed line, one item taken out of it.
  Bytes ReadItem(std::string_view prompt, Site site);
  /// Prompt as it is, a typed line taken whole.
  Bytes ReadLine(std::string_view prompt, Site site);

 private:
  struct Source;

  // Output.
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
  void LineEnd();
  void PrintItem(std::string_view item);
  void WriteRedirected(std::string_view bytes);
  void WritePlain(std::string_view text);  // no fit rule

  // Input.
  void OpenKeyboard();
  Bytes EditLine();
  platform::Key NextKey(Source& source);
  std::string Group(Source& source, std::uint8_t first);
  bool EchoOnScreen() const { return !(input_redirected_ && output_redirected_); }
  CellPosition PlaceOf(std::size_t index, bool wrapped) const;
  void MoveTo(const EditState& s, std::size_t index);
  void Reanchor(const EditState& s);
  void Redraw(const EditState& s, std::size_t from, std::size_t old_length);
  void Show(const EditState& s, const EditResult& result);

  platform::Machine& machine_;
  Failures& failures_;
  bool input_redirected_;
  bool output_redirected_;
  int width_;
  int height_;
  Site site_;                             // of the operation under way, for a device error
  std::optional<CellPosition> position_;  // asked of the terminal when first needed
  bool retake_ = false;                   // a command has run: the position is where it left it
  int output_column_ = 1;
  bool key_line_shown_ = false;
  // Where the line being edited starts on the screen; the row goes down as the window scrolls.
  int line_row_ = 1;
  int line_column_ = 1;
  int scrolls_ = 0;
};

}  // namespace solfara::console
