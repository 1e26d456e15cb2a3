#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/posix_signals.h"

namespace solfara::platform {
namespace {

// DECSC and DECRC: ESC 7 and ESC 8 (an octal escape takes three digits at most).
constexpr std::string_view kSaveCursor = "\0337";
constexpr std::string_view kRestoreCursor = "\0338";

void AppendCup(std::string& out, CellPosition at) {
  char buffer[24];
  const int n = std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", at.row, at.column);
  out.append(buffer, static_cast<std::size_t>(n));
}

// A move by a number of rows or columns: final byte A up, B down, C right, D left.
void AppendStep(std::string& out, int count, char final_byte) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "\x1b[%d%c", count, final_byte);
  out.append(buffer, static_cast<std::size_t>(n));
}

std::string ScrollRegion(int height) {
  // A scroll region needs two rows; a two-row screen scrolls its one window row by blanking it.
  return height > 2 ? "\x1b[1;" + std::to_string(height - 1) + "r" : std::string();
}

bool LocaleIsUtf8() {
  // LC_ALL, else LC_CTYPE, else LANG; the program's own locale stays "C".
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = before != nullptr ? before : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  const bool in_tty = ::isatty(0) == 1;
  const bool out_tty = ::isatty(1) == 1;
  if (!in_tty || !out_tty) tty_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  screen_fd_ = out_tty ? 1 : tty_fd_;
  key_fd_ = in_tty ? 0 : tty_fd_;
  seen_resizes_ = -1;
  UpdateSize();
  if (key_fd_ >= 0 && ::tcgetattr(key_fd_, &saved_modes_) == 0) {
    have_saved_modes_ = true;
    erase_ = saved_modes_.c_cc[VERASE];
    raw_modes_ = saved_modes_;
    raw_modes_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                                 ICRNL | IXON | IXOFF);
    raw_modes_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_modes_.c_cflag |= CS8;
    raw_modes_.c_cc[VMIN] = 1;
    raw_modes_.c_cc[VTIME] = 0;
  }
  if (Present() || key_fd_ >= 0) {
    InstallTerminalHandlers(screen_fd_, key_fd_, have_saved_modes_ ? &saved_modes_ : nullptr,
                            raw_modes_);
  }
}

PosixTerminal::~PosixTerminal() {
  Restore();
  if (tty_fd_ >= 0) ::close(tty_fd_);
}

bool PosixTerminal::Foreground() const {
  return Present() && ::tcgetpgrp(screen_fd_) == ::getpgrp();
}

bool PosixTerminal::WaitForeground() {
  while (Present() && !Foreground()) {
    // Job control stops a background program that needs its terminal, as it would stop one
    // that wrote to it; "fg" lets it go on. A stop that does not come (an orphaned group,
    // SIGTTOU ignored) leaves the program without a screen.
    const int before = Continues();
    ::kill(0, SIGTTOU);
    if (Continues() == before) return false;
  }
  return Present();
}

void PosixTerminal::UpdateSize() const {
  const int resizes = Resizes();
  if (resizes == seen_resizes_) return;
  seen_resizes_ = resizes;
  winsize size{};
  if (Present() && ::ioctl(screen_fd_, TIOCGWINSZ, &size) == 0) {
    if (size.ws_col > 0) width_ = size.ws_col;
    if (size.ws_row > 0) height_ = size.ws_row;
  }
  height_ = std::max(height_, 2);
}

int PosixTerminal::Width() const {
  UpdateSize();
  return width_;
}

int PosixTerminal::Height() const {
  UpdateSize();
  return height_;
}

// A known cursor position is set again after a sequence that homes the cursor; an unknown
// one is saved and restored around it.
std::string PosixTerminal::KeepingCursor(const std::string& sequence) const {
  if (relative_ || !cursor_)
    return std::string(kSaveCursor) + sequence + std::string(kRestoreCursor);
  std::string kept = sequence;
  AppendCup(kept, *cursor_);
  return kept;
}

std::string PosixTerminal::GiveBack() const {
  if (!owned_) return {};
  return KeepingCursor("\x1b[r") + "\x1b[?7h\x1b[?25h";
}

void PosixTerminal::UpdateSignalState() {
  // After a stop the terminal is taken again with the cursor where the program had it.
  const std::string again = owned_ ? KeepingCursor(ScrollRegion(height_)) + "\x1b[?7l" : "";
  SetHandlerSequences(GiveBack(), again);
}

void PosixTerminal::Own() {
  UpdateSize();
  // A resize may have reset the scroll region, and the window has a new last row.
  if (owned_ && region_resizes_ != seen_resizes_) owned_ = false;
  if (owned_) return;
  region_resizes_ = seen_resizes_;
  if (relative_) {
    out_ += KeepingCursor(ScrollRegion(height_));  // the cursor stays where it stood
  } else {
    out_ += ScrollRegion(height_);
    cursor_.reset();  // setting the scroll region homes the cursor
  }
  out_ += "\x1b[?7l";
  owned_ = true;
}

void PosixTerminal::Move(CellPosition to) {
  // No sequence addresses a cell off the screen.
  to.row = std::clamp(to.row, 1, height_);
  to.column = std::clamp(to.column, 1, width_);
  if (cursor_ && *cursor_ == to) return;
  if (relative_ && cursor_) {
    const int rows = to.row - cursor_->row;
    if (rows > 0) AppendStep(out_, rows, 'B');
    if (rows < 0) AppendStep(out_, -rows, 'A');
    out_ += '\r';
    if (to.column > 1) AppendStep(out_, to.column - 1, 'C');
  } else {
    AppendCup(out_, to);
  }
  cursor_ = to;
}

void PosixTerminal::PutText(CellPosition at, std::string_view text) {
  UpdateSize();
  if (!Foreground() || at.row < 1 || at.row > height_ || at.column < 1 || at.column > width_) {
    return;
  }
  Own();
  Move(at);
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width_ - at.column + 1));
  if (!utf8_) utf8_ = LocaleIsUtf8();  // looked up only once something is drawn
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (*utf8_) {
      out_ += Cp437Glyph(byte);
    } else {
      out_ += AsciiGlyph(byte);
    }
  }
  // With auto-wrap off the cursor stops in the last column.
  cursor_ = CellPosition{at.row, std::min(at.column + static_cast<int>(n), width_)};
}

void PosixTerminal::BlankRow(int row) {
  UpdateSize();
  if (!Foreground() || row < 1 || row > height_) return;
  Own();
  Move({row, 1});
  out_ += "\x1b[2K";
}

void PosixTerminal::ScrollWindow() {
  if (!Foreground()) return;
  UpdateSize();
  if (height_ <= 2) {
    BlankRow(1);
    return;
  }
  Own();
  Move({height_ - 1, 1});
  out_ += '\n';  // a line feed on the bottom margin scrolls the region only
  cursor_ = CellPosition{height_ - 1, 1};
}

void PosixTerminal::ScrollScreen() {
  if (!Foreground()) return;
  UpdateSize();
  Own();
  // Without the scroll region for a moment, a line feed on the last row scrolls them all.
  out_ += "\x1b[r";
  cursor_.reset();
  relative_ = false;
  Move({height_, 1});
  out_ += '\n' + ScrollRegion(height_);
  cursor_.reset();  // setting the scroll region homes the cursor
}

void PosixTerminal::MoveCursor(CellPosition to) {
  if (!Foreground()) return;
  UpdateSize();
  Own();
  Move(to);
}

void PosixTerminal::Bell() {
  if (Foreground()) out_ += '\a';
}

void PosixTerminal::Flush() {
  // In the background the terminal is another program's: nothing is sent.
  if (!out_.empty() && Foreground()) WriteAll(screen_fd_, out_.data(), out_.size());
  out_.clear();
  UpdateSignalState();
}

void PosixTerminal::HandOver() {
  Flush();
  if (owned_ && Foreground()) {
    const std::string back = GiveBack();
    WriteAll(screen_fd_, back.data(), back.size());
  }
  owned_ = false;
  cursor_.reset();
  relative_ = false;
  UpdateSignalState();
}

void PosixTerminal::Retake() {
  owned_ = false;
  cursor_.reset();
  relative_ = false;
}

void PosixTerminal::Restore() {
  Flush();
  if (raw_) SetRaw(false);
  HandOver();
}

}  // namespace solfara::platform
