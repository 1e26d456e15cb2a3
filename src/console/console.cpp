#include "console/console.h"

#include <algorithm>
#include <string>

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
      output_redirected_(!machine.handles.OutputIsConsole()) {}

Console::Sink Console::SinkNow() const {
  if (output_redirected_ || !machine_.screen.Foreground()) return Sink::kOutput;
  return drawing_ ? Sink::kScreen : Sink::kTerminal;
}

bool Console::Plain() const {
  return SinkNow() != Sink::kScreen;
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

// Output that only prints to a redirected standard output, with no position kept on the
// screen, depends on the window only where an item may not fit on its line: only then is the
// window asked, so that such output leaves the terminal alone.
void Console::SyncSizeToPrint(bool item) {
  if (!output_redirected_ || position_ || (item && output_column_ != 1)) SyncSize();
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
  line_shown_.clear();
  Position().column = 1;
  ScreenNextRow();
}

void Console::ScreenWrite(std::string_view text) {
  line_shown_ += text;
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
  SendOutput();
}

// Text in the stream form: printed on the terminal where its cursor stands, or collected for
// standard output until the next flush, so that each change goes out as one write.
void Console::WriteStream(std::string_view bytes, Site site) {
  if (bytes.empty()) return;  // an empty prompt or answer: nothing to write
  if (SinkNow() == Sink::kTerminal) {
    machine_.screen.Print(bytes);
    return;
  }
  if (pending_.empty()) pending_site_ = site;
  pending_ += bytes;
}

void Console::SendOutput() {
  if (pending_.empty()) return;
  const platform::FileStatus status = machine_.handles.WriteOutput(pending_);
  pending_.clear();
  // A device error on redirected output is the failure of the print whose bytes met it first.
  if (status.error == platform::FileError::kCritical) {
    failures_.ReportFailure(CriticalFailureCode(status.critical), pending_site_);
  }
}

void Console::LineEnd(Site site) {
  if (Plain()) {
    WriteStream(kLineEnd, site);
    output_column_ = 1;
  } else {
    ScreenLineEnd();
  }
}

void Console::WritePlain(std::string_view text, Site site) {
  if (Plain()) {
    WriteStream(text, site);
    output_column_ += static_cast<int>(text.size());
  } else {
    ScreenWrite(text);
  }
}

void Console::PrintItem(std::string_view item, Site site) {
  const auto n = static_cast<int>(item.size());
  const int c = Plain() ? output_column_ : Position().column;
  const int room = width_ - (c - 1);
  if (c != 1 && (room < 0 || n > room || item.size() >= kNoFitLength)) LineEnd(site);
  WritePlain(item, site);
}

void Console::PrintText(std::string_view text, Site site) {
  SyncSizeToPrint(true);
  PrintItem(text, site);
  ShowCursor();  // sent with whatever comes next, in one write
}

void Console::PrintLine(std::string_view text, Site site) {
  SyncSizeToPrint(!text.empty());
  if (!text.empty()) PrintItem(text, site);
  LineEnd(site);
  ShowCursor();
}

void Console::PrintNumber(float value, Site site) {
  SyncSizeToPrint(true);
  PrintItem(NumberText(value), site);
  ShowCursor();  // sent with whatever comes next, in one write
}

void Console::NewLine(Site site) {
  SyncSizeToPrint(false);
  LineEnd(site);
  ShowCursor();  // sent with whatever comes next, in one write
}

void Console::Beep(Site site) {
  if (Plain()) {
    WriteStream("\a", site);
  } else {
    machine_.screen.Bell();
  }
}

void Console::ShowLastRow() {
  machine_.screen.BlankRow(height_);
  if (!key_line_shown_) return;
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
  SendOutput();
  SyncSize();
  for (int row = 1; row < height_; ++row) machine_.screen.BlankRow(row);
  ShowLastRow();
  // From here on the screen is drawn from a known position: the dialogue's.
  drawing_ = true;
  position_ = CellPosition{1, 1};
  line_shown_.clear();
  ShowCursor();  // the first question goes out with the clearing
}

void Console::ToggleKeyLine() {
  SyncSize();
  key_line_shown_ = !key_line_shown_;
  ShowLastRow();
  Flush();
}

void Console::HandOverCursor() {
  machine_.keyboard.Close();
  Flush();
  machine_.screen.HandOver();
}

void Console::RetakeCursor() {
  machine_.screen.Retake();
  // What follows a command is printed where it left the cursor, without asking where that is.
  position_.reset();
  line_shown_.clear();
}

void Console::DirectOutput(std::string_view text) {
  SyncSizeToPrint(false);
  if (SinkNow() == Sink::kTerminal) {
    machine_.screen.Print(text);
    machine_.screen.Flush();
    return;
  }
  if (Plain()) {
    // Behind what was still collected, in the same write; a report cannot fail.
    pending_ += text;
    (void)machine_.handles.WriteOutput(pending_);
    pending_.clear();
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r') {
      Position().column = 1;
      line_shown_.clear();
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
