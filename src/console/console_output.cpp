#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/number_text.h"

namespace solfara::console {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNoFitLength = 256;  // items this long always start on a new line

}  // namespace

Console::Console(platform::Machine& machine, Failures& failures)
    : machine_(machine),
      failures_(failures),
      input_redirected_(!machine.handles.InputIsConsole()),
      output_redirected_(!machine.handles.OutputIsConsole()),
      width_(machine.screen.Width()),
      height_(std::max(2, machine.screen.Height())) {}

bool Console::Plain() const {
  return output_redirected_ || !machine_.screen.Foreground();
}

bool Console::Interactive() const {
  return !input_redirected_ && !output_redirected_ && machine_.screen.Foreground();
}

void Console::ClaimTerminal() {
  if (!(input_redirected_ && output_redirected_)) machine_.screen.WaitForeground();
}

bool Console::SyncSize() {
  const int width = machine_.screen.Width();
  const int height = std::max(2, machine_.screen.Height());
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  // The terminal has put its cursor somewhere in the new window: ask again when it matters.
  position_.reset();
  return true;
}

void Console::Settle() {
  SyncSize();
  if (!retake_) return;
  retake_ = false;
  if (!machine_.screen.Foreground()) return;  // the terminal is another program's
  // After a command the position is where it left the cursor, asked for only now that
  // something is drawn. Left below the window, a line end comes first.
  const CellPosition p = machine_.screen.ReadCursor();
  if (!output_redirected_) position_ = p;
  if (p.row == height_) LineEnd();
}

// The position is asked of the terminal only when something is about to depend on it.
CellPosition& Console::Position() {
  if (!position_) {
    CellPosition p = machine_.screen.ReadCursor();  // always on the screen
    if (p.row == height_) {
      // Row H lies below the window: output starts in the same column of the row above.
      machine_.screen.ScrollWindow();
      ++scrolls_;
      p.row = height_ - 1;
    }
    position_ = p;
  }
  return *position_;
}

void Console::ScreenNextRow() {
  CellPosition& p = Position();
  if (p.row >= height_ - 1) {
    machine_.screen.ScrollWindow();
    ++scrolls_;
    p.row = height_ - 1;
  } else {
    ++p.row;
  }
}

void Console::ScreenLineEnd() {
  Position().column = 1;
  ScreenNextRow();
}

void Console::ScreenWrite(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (Position().column == width_ + 1) ScreenLineEnd();
    CellPosition& p = Position();
    const std::size_t n =
        std::min(text.size() - i, static_cast<std::size_t>(width_ - p.column + 1));
    // Rows of a long line above the window have scrolled away: only its last rows show.
    if (p.row >= 1) machine_.screen.PutText(p, text.substr(i, n));
    p.column += static_cast<int>(n);
    i += n;
  }
}

void Console::KeepInWindow() {
  if (position_) position_->row = std::clamp(position_->row, 1, height_ - 1);
}

void Console::ShowCursor() {
  if (!position_) return;
  machine_.screen.MoveCursor(
      {std::clamp(position_->row, 1, height_), std::min(position_->column, width_)});
}

void Console::Flush() {
  ShowCursor();
  machine_.screen.Flush();
}

void Console::WriteRedirected(std::string_view bytes) {
  if (bytes.empty()) return;  // an empty prompt or answer: nothing to write
  const platform::FileStatus status = machine_.handles.WriteOutput(bytes);
  // A device error on redirected output is the failure of the operation under way.
  if (status.error == platform::FileError::kCritical) {
    failures_.ReportFailure(CriticalFailureCode(status.critical), site_);
  }
}

void Console::LineEnd() {
  if (Plain()) {
    WriteRedirected(kLineEnd);
    output_column_ = 1;
  } else {
    ScreenLineEnd();
  }
}

void Console::WritePlain(std::string_view text) {
  if (Plain()) {
    WriteRedirected(text);
    output_column_ += static_cast<int>(text.size());
  } else {
    ScreenWrite(text);
  }
}

void Console::PrintItem(std::string_view item) {
  const auto n = static_cast<int>(item.size());
  const int c = Plain() ? output_column_ : Position().column;
  const int room = width_ - (c - 1);
  if (c != 1 && (room < 0 || n > room || item.size() >= kNoFitLength)) LineEnd();
  WritePlain(item);
}

void Console::PrintText(std::string_view text, Site site) {
  site_ = site;
  Settle();
  PrintItem(text);
  Flush();
}

void Console::PrintLine(std::string_view text, Site site) {
  site_ = site;
  Settle();
  if (!text.empty()) PrintItem(text);
  LineEnd();
  Flush();
}

void Console::PrintNumber(float value, Site site) {
  site_ = site;
  Settle();
  PrintItem(NumberText(value));
  Flush();
}

void Console::NewLine(Site site) {
  site_ = site;
  Settle();
  LineEnd();
  Flush();
}

void Console::Beep(Site site) {
  site_ = site;
  if (Plain()) {
    WriteRedirected("\a");
  } else {
    machine_.screen.Bell();
    machine_.screen.Flush();
  }
}

void Console::DrawKeyLine() {
  machine_.screen.BlankRow(height_);
  std::string text;
  for (int key = 1; key <= width_ / 8; ++key) {
    std::string field = std::to_string(key);
    field.resize(8, ' ');
    text += field;
  }
  machine_.screen.PutText({height_, 1}, text);
}

void Console::ClearScreen() {
  ClaimTerminal();
  Settle();
  for (int row = 1; row < height_; ++row) machine_.screen.BlankRow(row);
  if (key_line_shown_) {
    DrawKeyLine();
  } else {
    machine_.screen.BlankRow(height_);
  }
  position_ = CellPosition{1, 1};
  Flush();
}

void Console::ToggleKeyLine() {
  SyncSize();
  key_line_shown_ = !key_line_shown_;
  if (key_line_shown_) {
    DrawKeyLine();
  } else {
    machine_.screen.BlankRow(height_);
  }
  Flush();
}

void Console::HandOverCursor() {
  machine_.keyboard.Close();
  ShowCursor();
  machine_.screen.Flush();
  machine_.screen.HandOver();
}

void Console::RetakeCursor() {
  machine_.screen.Retake();
  // Where the command left the cursor is asked for only when something is next drawn.
  position_.reset();
  retake_ = true;
}

void Console::DirectOutput(std::string_view text) {
  Settle();
  if (Plain()) {
    (void)machine_.handles.WriteOutput(text);  // a report cannot fail
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r') {
      Position().column = 1;
      ++i;
    } else if (c == '\n') {
      ScreenNextRow();
      ++i;
    } else if (c == '\a') {
      machine_.screen.Bell();
      ++i;
    } else {
      const std::size_t end = text.find_first_of("\r\n\a", i);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      ScreenWrite(text.substr(i, stop - i));
      i = stop;
    }
  }
  Flush();
}

}  // namespace solfara::console
