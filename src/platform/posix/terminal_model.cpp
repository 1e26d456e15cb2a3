#include "platform/posix/terminal_model.h"

#include <algorithm>
#include <cstdio>

namespace solfara::platform {
namespace {

// DECSC and DECRC: ESC 7 and ESC 8 (an octal escape takes three digits at most).
constexpr std::string_view kSaveCursor = "\0337";
constexpr std::string_view kRestoreCursor = "\0338";
constexpr std::string_view kNoScrollRegion = "\x1b[r";
constexpr std::string_view kAutoWrapOff = "\x1b[?7l";
constexpr std::string_view kAutoWrapOn = "\x1b[?7h";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kEraseRow = "\x1b[2K";

// The sequences with numbers are formatted in place, for the fixed sequences.
struct Formatted {
  char bytes[24];
  std::size_t size;
  std::string_view View() const { return {bytes, size}; }
};

Formatted CupBytes(CellPosition at) {
  Formatted f{};
  const int n = std::snprintf(f.bytes, sizeof f.bytes, "\x1b[%d;%dH", at.row, at.column);
  f.size = static_cast<std::size_t>(n);
  return f;
}

std::string Cup(CellPosition at) {
  return std::string(CupBytes(at).View());
}

// A move by a number of rows or columns: final byte A up, B down, C right, D left.
std::string Step(int count, char final_byte) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "\x1b[%d%c", count, final_byte);
  return std::string(buffer, static_cast<std::size_t>(n));
}

Formatted ScrollRegionBytes(int height) {
  // A scroll region needs two rows; a two-row screen scrolls its one window row by blanking it.
  Formatted f{};
  if (height > 2) {
    const int n = std::snprintf(f.bytes, sizeof f.bytes, "\x1b[1;%dr", height - 1);
    f.size = static_cast<std::size_t>(n);
  }
  return f;
}

std::string ScrollRegion(int height) {
  return std::string(ScrollRegionBytes(height).View());
}

void Saving(std::string_view sequence, FixedSequences& out) {
  out.Add(kSaveCursor);
  out.Add(sequence);
  out.Add(kRestoreCursor);
}

std::string Saving(std::string_view sequence) {
  FixedSequences saving;
  Saving(sequence, saving);
  return std::string(saving.View());
}

}  // namespace

void FixedSequences::Add(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), sizeof bytes_ - size_);
  std::copy_n(bytes.data(), n, bytes_ + size_);
  size_ += n;
}

void TerminalModel::Resize(int width, int rows) {
  width_ = width;
  rows_ = rows;
  resized_ = true;
}

int TerminalModel::Height() const {
  return std::max(rows_, 2);
}

std::optional<CellPosition> TerminalModel::KnownCursor() const {
  // Known unless the window changed since: the terminal may have moved its cursor then.
  if ((relative_ || owned_) && !resized_) return cursor_;
  return std::nullopt;
}

CellPosition TerminalModel::Answer(CellPosition at) {
  at.row = std::clamp(at.row, 1, Height());
  at.column = std::clamp(at.column, 1, width_);
  relative_ = false;
  cursor_ = at;
  return at;
}

std::string TerminalModel::CountFromHere() {
  std::string bytes = LoseOwnership();
  relative_ = true;
  resized_ = false;
  cursor_ = CellPosition{1, 1};
  return bytes;
}

bool TerminalModel::Drawable(CellPosition at) const {
  const int last_row = relative_ ? Height() : rows_;
  return at.row >= 1 && at.row <= last_row && at.column >= 1 && at.column <= width_;
}

std::size_t TerminalModel::Fit(CellPosition at, std::size_t count) const {
  return std::min(count, static_cast<std::size_t>(width_ - at.column + 1));
}

std::string TerminalModel::Draw(CellPosition at, std::size_t count) {
  std::string bytes = Own();
  bytes += Move(at);
  // With auto-wrap off the cursor stops in the last column; with the terminal's own
  // wrapping it waits there for the next character.
  cursor_ = CellPosition{at.row, std::min(at.column + static_cast<int>(count), width_)};
  return bytes;
}

std::string TerminalModel::Blank(int row) {
  std::string bytes = Own();
  bytes += Move({row, 1});
  bytes += kEraseRow;
  return bytes;
}

std::string TerminalModel::ScrollWindow() {
  std::string bytes = Own();
  if (!relative_ && Height() <= 2) {
    bytes += Blank(1);
    return bytes;
  }
  // A line feed on the bottom margin scrolls the region only, and the cursor stays on its
  // row; counting from the cursor, the terminal's scrolling of its whole screen stands in
  // for the window's.
  bytes += Move({Height() - 1, 1});
  bytes += '\n';
  return bytes;
}

std::string TerminalModel::ScrollScreen() {
  std::string bytes = Own();
  if (relative_) return bytes + '\n';
  // Without the scroll region for a moment, a line feed on the last row scrolls them all.
  bytes += kNoScrollRegion;
  cursor_.reset();
  bytes += Move({Height(), 1});
  bytes += '\n';
  bytes += ScrollRegion(Height());
  cursor_.reset();  // setting the scroll region homes the cursor
  return bytes;
}

std::string TerminalModel::MoveCursor(CellPosition to) {
  std::string bytes = Own();
  bytes += Move(to);
  return bytes;
}

FixedSequences TerminalModel::GiveBack() const {
  FixedSequences back;
  if (!owned_) return back;
  KeepingCursor(kNoScrollRegion, back);
  back.Add(kAutoWrapOn);
  back.Add(kShowCursor);
  return back;
}

// After a stop the terminal is taken again where the shell left its cursor; the console
// then starts its line afresh.
FixedSequences TerminalModel::TakeAgain() const {
  FixedSequences again;
  if (!owned_) return again;
  Saving(ScrollRegionBytes(Height()).View(), again);
  again.Add(kAutoWrapOff);
  return again;
}

void TerminalModel::Forget() {
  owned_ = false;
  ForgetCursor();
}

void TerminalModel::ForgetCursor() {
  cursor_.reset();
  relative_ = false;
}

// Taking the terminal sets the scroll region to the window's rows and turns auto-wrap off.
std::string TerminalModel::Own() {
  // Drawing where the cursor stands uses the terminal's own wrapping and scrolling.
  if (relative_) return {};
  // A resize may have reset the scroll region, and the window has a new last row.
  if (owned_ && !resized_) return {};
  owned_ = true;
  resized_ = false;
  cursor_.reset();  // setting the scroll region homes the cursor
  return ScrollRegion(Height()) + std::string(kAutoWrapOff);
}

// The scroll region and auto-wrap go back to the terminal's own, the cursor where it is.
std::string TerminalModel::LoseOwnership() {
  if (!owned_) return {};
  owned_ = false;
  return Saving(kNoScrollRegion) + std::string(kAutoWrapOn);
}

std::string TerminalModel::Move(CellPosition to) {
  if (relative_ && cursor_) {
    to.row = std::clamp(to.row, 1, Height());
    to.column = std::clamp(to.column, 1, width_);
    if (*cursor_ == to) return {};
    // Down by line feeds, which scroll at the bottom as a cursor move would not.
    const int rows = to.row - cursor_->row;
    std::string bytes;
    if (rows < 0) bytes += Step(-rows, 'A');
    bytes += '\r';
    if (rows > 0) bytes.append(static_cast<std::size_t>(rows), '\n');
    if (to.column > 1) bytes += Step(to.column - 1, 'C');
    cursor_ = to;
    return bytes;
  }
  // No sequence addresses a cell off the window, however few its rows.
  to.row = std::clamp(to.row, 1, rows_);
  to.column = std::clamp(to.column, 1, width_);
  if (cursor_ && *cursor_ == to) return {};
  cursor_ = to;
  return Cup(to);
}

// A known cursor position is set again after a sequence that homes the cursor; an unknown
// one is saved and restored around it.
void TerminalModel::KeepingCursor(std::string_view sequence, FixedSequences& out) const {
  if (relative_ || !cursor_) {
    Saving(sequence, out);
    return;
  }
  out.Add(sequence);
  out.Add(CupBytes(*cursor_).View());
}

}  // namespace solfara::platform
