// The console: everything the launcher shows and reads, on the text screen or
// through redirected standard handles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "console/screen_pen.h"
#include "failures/failures.h"
#include "failures/site.h"
#include "platform/platform.h"

namespace solfara::console {

using failures::FailureCode;
using failures::Failures;
using failures::Site;
using platform::Bytes;

class Console {
 public:
  /// Fixes the redirection of both standard handles; the screen's size is asked when first
  /// needed. Failures of its steps are reported to failures, each with the site its caller
  /// gives.
  Console(platform::Machine& machine, Failures& failures);

  // ---- Output ----
  /// Prints the text as an item at the console position, no line end.
  void PrintText(std::string_view text, Site site);
  /// Prints the text as an item, then one line end.
  void PrintLine(std::string_view text, Site site);
  /// Prints the value's number text as an item, no line end.
  void PrintNumber(float value, Site site);
  /// One line end.
  void NewLine(Site site);
  /// The bell; the position does not move.
  void Beep(Site site);
  /// Blanks the screen (the key line redrawn if shown); the position becomes row 1, column 1.
  void ClearScreen();
  /// Shows the function-key line on the last row, or hides it by blanking that row.
  void ToggleKeyLine();
  /// Gives the screen and the keyboard to a command: cursor at the console position.
  void HandOverCursor();
  /// After a command: the position is where it left the cursor, asked when next needed.
  void RetakeCursor();
  /// Raw characters through the direct console output: CR and LF move, BEL rings. Never fails.
  void DirectOutput(std::string_view text);
  /// Both standard handles are the console, and the terminal is the program's now.
  bool Interactive() const;
  /// Sends what is still collected for the screen and standard output; a device error on
  /// standard output there is the failure of the print it came from.
  void Flush();

  // ---- Line input ----
  /// Prompt, "? ", a typed line, one item taken out of it; asked again until one is there.
  Bytes ReadItem(std::string_view prompt, Site site);
  /// Prompt as it is, a typed line taken whole.
  Bytes ReadLine(std::string_view prompt, Site site);

 private:
  struct Source;

  // Output.
  // Where output goes: drawn on the screen from the console position (the dialogue, which
  // cleared it first), printed where the terminal's cursor stands, or to standard output
  // (redirected, or the terminal is another program's).
  enum class Sink : std::uint8_t { kScreen, kTerminal, kOutput };
  Sink SinkNow() const;
  // The stream form, no screen position: printed on the terminal or to standard output.
  bool Plain() const;
  void ClaimTerminal();             // waits for the foreground when the terminal is needed
  void SyncSizeToPrint(bool item);  // before a print: the window's size, where it matters
  void ShowLastRow();               // the key line, or a blank row
  void LineEnd(Site site);
  void PrintItem(std::string_view item, Site site);
  void WriteStream(std::string_view bytes, Site site);
  void SendOutput();  // what is collected for standard output, as one write
  void WritePlain(std::string_view text, Site site);  // no fit rule

  // Input.
  void BeginQuestion();
  void EndAnswer(Site site);
  Bytes EditLine(Site site);
  EditKey NextKey(Source& source);
  std::string Group(Source& source, std::uint8_t first);
  bool EchoOnScreen() const { return !(input_redirected_ && output_redirected_); }
  void FollowScreen(const EditState& s);
  bool EndLine(const EditState& s, EditKey key, bool input_ended, Site site);
  void Show(const EditState& s, const EditResult& result, Site site);

  platform::Machine& machine_;
  Failures& failures_;
  bool input_redirected_;
  bool output_redirected_;
  ScreenPen pen_;  // draws on the screen from the console position, the edited line too
  int output_column_ = 1;
  bool key_line_shown_ = false;
  bool drawing_ = false;  // the screen was cleared: drawn from the console position since
  std::string pending_;   // collected for standard output
  Site pending_site_;     // of the print whose bytes begin pending_
};

}  // namespace solfara::console
