// The console's output: where it goes and how it is written. Output is drawn on the screen
// from the console position (the dialogue's, which cleared the screen or asked a question
// first), printed where the terminal's cursor stands, or collected for standard output
// (redirected, or the terminal is another program's) and sent as one write for each change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "console/screen_pen.h"
#include "failures/failures.h"
#include "failures/site.h"
#include "platform/platform.h"

namespace solfara::console {

using failures::Failure;
using failures::FailureCode;
using failures::Site;
using platform::Bytes;

/// What sending the output met: a device error on standard output is the failure of the print
/// whose bytes met it first, for the caller to report; nothing when the output went out. The
/// output reports nothing itself, for the report of a failure goes out through it.
using Sent = std::optional<Failure>;

class Output {
 public:
  /// Fixes the redirection of both standard handles; the screen's size is asked when first
  /// needed.
  explicit Output(platform::Machine& machine);

  // ---- Printing ----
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
  /// What was collected for standard output goes first.
  [[nodiscard]] Sent ClearScreen();
  /// Shows the function-key line on the last row, or hides it by blanking that row; sent at
  /// the next flush.
  void ToggleKeyLine();
  /// Gives the screen and the keyboard to a command: cursor at the console position.
  [[nodiscard]] Sent HandOverCursor();
  /// After a command: the position is where it left the cursor, asked when next needed.
  void RetakeCursor();
  /// Raw characters through the direct console output: CR and LF move, BEL rings. What is sent
  /// to standard output there never fails.
  [[nodiscard]] Sent DirectOutput(std::string_view text);
  /// Both standard handles are the console, and the terminal is the program's now.
  bool Interactive() const;
  /// Sends what is still collected for the screen and standard output.
  [[nodiscard]] Sent Flush();

  // ---- A question ----
  /// The terminal claimed, and drawn on from the console position from here on.
  void BeginQuestion();
  /// Text as it is, with no fit rule: a prompt, a message of the question.
  void Write(std::string_view text, Site site);
  /// One line end, at a question.
  void LineEnd(Site site);
  /// The typed line begins here, after its prompt.
  void BeginAnswer();
  /// After each key wait: a new window size or a continue of the program moves the line, and
  /// the key line follows the window.
  void FollowScreen(const EditState& s);
  /// Draws the line being typed where the screen shows it, and nowhere else.
  ScreenPen& Pen() { return pen_; }
  /// The answer given: written to redirected standard output behind its prompt, then its line
  /// end, on the screen as well where the screen showed it as it was typed.
  void EndAnswer(std::string_view line, Site site);

 private:
  // Where output goes: drawn on the screen from the console position (the dialogue, which
  // cleared it first), printed where the terminal's cursor stands, or to standard output
  // (redirected, or the terminal is another program's).
  enum class Sink : std::uint8_t { kScreen, kTerminal, kOutput };
  Sink SinkNow() const;
  void ClaimTerminal();             // waits for the foreground when the terminal is needed
  void SyncSizeToPrint(bool item);  // before a print: the window's size, where it matters
  void ShowLastRow();               // the key line, or a blank row
  void PrintItem(std::string_view item, Site site);
  void Stream(Sink sink, std::string_view bytes, Site site);
  Sent SendOutput();  // what is collected for standard output, as one write

  platform::Machine& machine_;
  bool input_redirected_;
  bool output_redirected_;
  bool uses_terminal_;  // one of the standard handles is the terminal
  ScreenPen pen_;       // draws on the screen from the console position, the typed line too
  int output_column_ = 1;
  bool key_line_shown_ = false;
  bool drawing_ = false;  // the screen was cleared: drawn from the console position since
  std::string pending_;   // collected for standard output
  Site pending_site_;     // of the print whose bytes begin pending_
};

}  // namespace solfara::console
