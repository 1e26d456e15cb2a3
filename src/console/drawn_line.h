// What the screen shows of the line being edited and where: the text its row showed
// before it, its place, and the scrolls of the window it has followed. Each change of the
// edit state becomes the cell and the text to draw there, apart from the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "console/line_place.h"
#include "platform/platform.h"

namespace solfara::console {

/// Text to draw: the console position moves to the cell, and the text is drawn from there
/// as all the console's output is, wrapping at the width and scrolling the window.
struct LineDrawing {
  platform::CellPosition cell;
  std::string text;
  bool operator==(const LineDrawing&) const = default;
};

/// What a change of the screen, seen after a key wait, does to the line.
enum class Refit : std::uint8_t {
  kNone,      // the screen is as it was
  kReanchor,  // a new height: the line is found again from the cursor
  kRestart,   // a new width or a continue: the question starts afresh below the cursor
};

class DrawnLine {
 public:
  // ---- What the row shows, fed by all the drawing on the screen ----
  /// Text drawn on the row.
  void Drew(std::string_view text) { shown_ += text; }
  /// The row is left, or drawn again from column 1: none of it is kept.
  void RowEnded() { shown_.clear(); }
  /// The window scrolled up one row: the line goes up with it.
  void WindowScrolled() { place_ = Scrolled(place_, 1); }

  // ---- The line being edited ----
  /// The line starts at the cell and wraps at the width.
  void Place(platform::CellPosition start, int width) { place_ = {start.row, start.column, width}; }
  /// Editing begins: what the row shows is the line's prompt, unless the prompt went
  /// elsewhere; continues of the program after a stop are counted from the one given.
  void Begin(bool prompt_on_row, int continues);
  /// What the row showed before the line: a fresh start draws it again.
  std::string_view Prompt() const { return prompt_; }
  /// The screen as the console sees it after a key wait: whether the window was resized,
  /// in a new width, and the continues so far.
  Refit Follow(bool resized, bool new_width, int continues);

  /// The cell of the character at index, for the edit position: only the end of the line
  /// stands in the pending wrap.
  platform::CellPosition CellAt(const EditState& s, std::size_t index) const;
  /// The line from index on, with blanks over the old length it no longer covers.
  LineDrawing Redraw(const EditState& s, std::size_t from, std::size_t old_length) const;
  /// After a height change: the line found again from the cursor, which the terminal shows
  /// on the cell of the edit position, in the new width; drawn whole.
  LineDrawing Reanchor(const EditState& s, int width, platform::CellPosition cursor);
  /// After a width change or a continue: the line placed anew at the start, where its
  /// prompt drawn again ends, in the new width; drawn whole.
  LineDrawing Restart(const EditState& s, platform::CellPosition start, int width);

 private:
  LinePlace place_;
  std::string shown_;   // what the screen shows of the current line, from its line end
  std::string prompt_;  // what it showed when the line began
  int continues_ = 0;   // of the program after a stop, as last seen
};

}  // namespace solfara::console
