#include "console/screen_pen.h"

#include <algorithm>

namespace solfara::console {

using platform::CellPosition;

ScreenPen::ScreenPen(platform::Screen& screen, bool echo) : screen_(screen), echo_(echo) {}

bool ScreenPen::SyncSize() {
  const int width = screen_.Width();
  const int height = std::max(2, screen_.Height());
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  // The terminal has put its cursor somewhere in the new window: ask again when it matters.
  position_.reset();
  return true;
}

// The position is asked of the terminal only when something is about to depend on it.
CellPosition& ScreenPen::Position() {
  if (!position_) {
    CellPosition p = screen_.ReadCursor();  // always on the screen
    if (p.row == height_) {
      // Row H lies below the window: output starts in the same column of the row above.
      screen_.ScrollWindow();
      line_.WindowScrolled();
      p.row = height_ - 1;
    }
    position_ = p;
  }
  return *position_;
}

void ScreenPen::Home() {
  position_ = CellPosition{1, 1};
  line_.RowEnded();
}

void ScreenPen::Forget() {
  position_.reset();
  line_.RowEnded();
}

void ScreenPen::NextRow() {
  CellPosition& p = Position();
  if (p.row >= height_ - 1) {
    screen_.ScrollWindow();
    line_.WindowScrolled();
    p.row = height_ - 1;
  } else {
    ++p.row;
  }
}

void ScreenPen::LineEnd() {
  line_.RowEnded();
  Position().column = 1;
  NextRow();
}

void ScreenPen::Write(std::string_view text) {
  line_.Drew(text);
  Draw(text);
}

void ScreenPen::Draw(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (Position().column == width_ + 1) LineEnd();
    CellPosition& p = Position();
    const std::size_t n =
        std::min(text.size() - i, static_cast<std::size_t>(width_ - p.column + 1));
    // Rows of a long line above the window have scrolled away: only its last rows show.
    if (p.row >= 1) screen_.PutText(p, text.substr(i, n));
    p.column += static_cast<int>(n);
    i += n;
  }
}

void ScreenPen::DrawRaw(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r') {
      Position().column = 1;
      line_.RowEnded();
      ++i;
    } else if (c == '\n') {
      NextRow();
      ++i;
    } else if (c == '\a') {
      screen_.Bell();
      ++i;
    } else {
      const std::size_t end = text.find_first_of("\r\n\a", i);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      // Nothing is edited after the ending's output: the line shown is not kept, which would
      // take memory.
      Draw(text.substr(i, stop - i));
      i = stop;
    }
  }
}

void ScreenPen::KeepInWindow() {
  if (position_) position_->row = std::clamp(position_->row, 1, height_ - 1);
}

void ScreenPen::ShowCursor() {
  if (!position_) return;
  screen_.MoveCursor({std::clamp(position_->row, 1, height_), std::min(position_->column, width_)});
}

void ScreenPen::BeginLine(bool prompt_on_row) {
  if (echo_) line_.Place(Position(), width_);
  // What the row shows before the line: a fresh start draws it again.
  line_.Begin(prompt_on_row, screen_.Continues());
}

void ScreenPen::Follow(const EditState& s, bool resized, bool new_width) {
  switch (line_.Follow(resized, new_width, screen_.Continues())) {
    case Refit::kRestart:
      Restart(s);
      break;
    case Refit::kReanchor:
      Reanchor(s);
      break;
    case Refit::kNone:
      break;
  }
}

// Only the end of the line may stand in the pending wrap.
void ScreenPen::MoveTo(const EditState& s, std::size_t index) {
  if (echo_) position_ = line_.CellAt(s, index);
}

void ScreenPen::Redraw(const EditState& s, std::size_t from, std::size_t old_length) {
  if (echo_) DrawLine(line_.Redraw(s, from, old_length));
}

// The window may scroll as the text is drawn; the line follows it.
void ScreenPen::DrawLine(const LineDrawing& drawing) {
  position_ = drawing.cell;
  Write(drawing.text);
}

// After a resize mid-line the line is drawn again from where the terminal put the cursor,
// which stands on the cell of the edit position.
void ScreenPen::Reanchor(const EditState& s) {
  if (!echo_) return;
  CellPosition at = screen_.ReadCursor();
  if (at.row == height_) {
    // The terminal moved the line onto the last row: everything goes up one, the line too.
    screen_.ScrollScreen();
    at.row = height_ - 1;
  }
  DrawLine(line_.Reanchor(s, width_, at));
}

// After a width change or a stop the terminal may have moved or reflowed everything: the
// question starts afresh on the row below the cursor, in the new width, over nothing else.
void ScreenPen::Restart(const EditState& s) {
  if (!echo_) return;
  position_.reset();
  LineEnd();  // asks where the cursor is now
  Write(line_.Prompt());
  DrawLine(line_.Restart(s, Position(), width_));
}

}  // namespace solfara::console
