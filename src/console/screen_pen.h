// The dialogue's drawing on the screen from the console's own position, asked of the
// terminal only when first needed: text wraps at column W by way of the pending wrap at
// W + 1, a line end on row H - 1 scrolls the window, and the line being edited, drawn as
// its DrawnLine says, follows the scrolls and the screen's changes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/drawn_line.h"
#include "console/line_editor.h"
#include "platform/platform.h"

namespace solfara::console {

class ScreenPen {
 public:
  /// The window's size is asked when first needed. A typed line is drawn only when echo is set.
  ScreenPen(platform::Screen& screen, bool echo);

  // ---- The window and the console position in it ----
  /// Before an operation writes: a new window size; whether it changed.
  bool SyncSize();
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Whether the console position is known, or was asked.
  bool Placed() const { return position_.has_value(); }
  /// The console position, asked of the terminal when first needed.
  platform::CellPosition& Position();
  /// The screen was cleared: row 1, column 1.
  void Home();
  /// A command has moved the cursor: the position is asked when next needed.
  void Forget();
  /// A line end: column 1 of the row below, the window scrolled from its last row.
  void LineEnd();
  /// Text from the position, kept as what the row shows.
  void Write(std::string_view text);
  /// Raw characters from the position, the line shown not kept: CR and LF move, BEL rings.
  void DrawRaw(std::string_view text);
  /// A position below the window goes back onto its last row.
  void KeepInWindow();
  /// The terminal's cursor on the position.
  void ShowCursor();

  // ---- The line being edited ----
  /// The line begins at the position, after what the row shows unless the prompt went
  /// elsewhere (prompt_on_row not set).
  void BeginLine(bool prompt_on_row);
  /// After a key wait the line follows the screen: a resize (new_width when the width
  /// changed) or a continue of the program.
  void Follow(const EditState& s, bool resized, bool new_width);
  /// The position on the cell of the character at index.
  void MoveTo(const EditState& s, std::size_t index);
  /// The line drawn again from index on, over its old length.
  void Redraw(const EditState& s, std::size_t from, std::size_t old_length);

 private:
  void NextRow();  // the column stays
  void Draw(std::string_view text);
  void DrawLine(const LineDrawing& drawing);
  void Reanchor(const EditState& s);
  void Restart(const EditState& s);

  platform::Screen& screen_;
  bool echo_;
  int width_ = 0;  // the window's size as last asked; none before it is first asked
  int height_ = 0;
  std::optional<platform::CellPosition> position_;  // asked of the terminal when first needed
  DrawnLine line_;  // of the line being edited, and what the row shows
};

}  // namespace solfara::console
