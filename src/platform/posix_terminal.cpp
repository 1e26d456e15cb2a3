#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/posix_calls.h"
#include "platform/posix_keys.h"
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

constexpr int kEscTimeoutMs = 30;      // a lone Esc is the Esc key after this
constexpr int kReportTimeoutMs = 500;  // long enough for a slow remote link; then 1,1

// The answer to ESC [ 6 n: ESC [ row ; column R. Bytes around it are keys typed ahead.
bool TakeCursorReport(std::string& bytes, CellPosition& at) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t i = start + 2;
    int row = 0;
    int column = 0;
    bool row_digits = false;
    bool column_digits = false;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
      row = std::min(row * 10 + (bytes[i++] - '0'), 9999);
      row_digits = true;
    }
    if (!row_digits || i >= bytes.size() || bytes[i] != ';') continue;
    ++i;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
      column = std::min(column * 10 + (bytes[i++] - '0'), 9999);
      column_digits = true;
    }
    if (!column_digits || i >= bytes.size() || bytes[i] != 'R') continue;
    bytes.erase(start, i + 1 - start);
    at = CellPosition{row, column};
    return true;
  }
  return false;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  const bool in_tty = IsTerminal(0);
  const bool out_tty = IsTerminal(1);
  if (!in_tty || !out_tty) {
    do {
      tty_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    } while (tty_fd_ < 0 && errno == EINTR);
  }
  screen_fd_ = out_tty ? 1 : tty_fd_;
  key_fd_ = in_tty ? 0 : tty_fd_;
  seen_resizes_ = -1;
  UpdateSize();
  if (key_fd_ >= 0 && GetModes(key_fd_, saved_modes_)) {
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
  return Present() && InForeground(screen_fd_);
}

bool PosixTerminal::WaitForeground() {
  return Present() && WaitForegroundOf(screen_fd_) && Foreground();
}

bool PosixTerminal::WaitForegroundOf(int fd) {
  while (InBackground(fd)) {
    // Job control stops a background program that needs its terminal, as it would stop one
    // that wrote to it; "fg" lets it go on. A stop that does not come (an orphaned group,
    // SIGTTOU ignored) leaves the program without a screen.
    HoldStops(false);
    const int before = Continues();
    ::kill(0, SIGTTOU);
    UpdateHold();
    if (Continues() == before) return false;
  }
  return true;
}

void PosixTerminal::UpdateHold() {
  HoldStops(raw_ || owned_);
}

void PosixTerminal::Resume() {
  const int continues = Continues();
  if (continues == seen_continues_) return;
  seen_continues_ = continues;
  TakeAgain();
}

void PosixTerminal::UpdateSize() const {
  const int resizes = Resizes();
  if (resizes == seen_resizes_) return;
  seen_resizes_ = resizes;
  winsize size{};
  if (Present() && Control(screen_fd_, TIOCGWINSZ, &size)) {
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
  UpdateHold();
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
  Resume();
  // In the background the terminal is another program's: nothing is sent.
  if (!out_.empty() && Foreground()) WriteAll(screen_fd_, out_.data(), out_.size());
  out_.clear();
  UpdateSignalState();
}

void PosixTerminal::HandOver() {
  Flush();
  if (owned_ && Foreground()) {
    const std::string back = GiveBack();
    Insist([&] { return WriteAll(screen_fd_, back.data(), back.size()); });
  }
  owned_ = false;
  cursor_.reset();
  relative_ = false;
  UpdateSignalState();
  UpdateHold();
}

void PosixTerminal::Retake() {
  owned_ = false;
  cursor_.reset();
  relative_ = false;
  UpdateHold();
}

void PosixTerminal::Restore() {
  Flush();
  if (raw_) SetRaw(false);
  HandOver();
}

CellPosition PosixTerminal::ReadCursor() {
  UpdateSize();
  // Known unless the window changed since: the terminal may have moved its cursor then.
  if (owned_ && cursor_ && region_resizes_ == seen_resizes_) return *cursor_;
  CellPosition at{1, 1};
  if (!Foreground() || key_fd_ < 0 || !answers_reports_) {
    relative_ = true;
    cursor_ = at;
    return at;
  }
  Flush();
  const bool was_raw = raw_;
  SetRaw(true);
  WriteAll(screen_fd_, "\x1b[6n", 4);
  // Bytes typed before the answer stay, in order, as the next keys; nothing after it is read.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kReportTimeoutMs);
  bool answered = false;
  while (!(answered = TakeCursorReport(keys_, at))) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || !ReadByte(static_cast<int>(left))) break;
  }
  if (!was_raw) SetRaw(false);
  if (!answered) {
    answers_reports_ = false;  // a terminal that did not answer once is not asked again
    relative_ = true;
    cursor_ = at;
    return at;
  }
  at.row = std::clamp(at.row, 1, height_);
  at.column = std::clamp(at.column, 1, width_);
  relative_ = false;
  if (owned_) cursor_ = at;
  return at;
}

void PosixTerminal::SetRaw(bool raw) {
  if (!have_saved_modes_ || raw == raw_) return;
  // From the background the modes are not ours to change: a stop gave them back already.
  if (!Foreground()) {
    if (!raw) {
      raw_ = false;
      SetHandlerRaw(false);
      UpdateHold();
    }
    return;
  }
  if (raw) {
    // Whole lines typed ahead in the normal mode were cooked: their LF was an Enter.
    int waiting = 0;
    cooked_left_ = Control(key_fd_, FIONREAD, &waiting) ? waiting : 0;
    SetHandlerRaw(true);  // a handler restores the saved modes whenever they may not be in force
    raw_ = SetModes(key_fd_, raw_modes_);
    if (!raw_) {
      // A terminal that refuses raw mode (perhaps half way) is put back and read as it is.
      Insist([&] { return SetModes(key_fd_, saved_modes_); });
      SetHandlerRaw(false);
    }
  } else {
    Insist([&] { return SetModes(key_fd_, saved_modes_); });
    raw_ = false;
    SetHandlerRaw(false);
  }
  UpdateHold();
}

void PosixTerminal::Open() {
  SetRaw(true);
}

void PosixTerminal::Close() {
  SetRaw(false);
}

// Reads one byte: what is not needed stays in the terminal for the next program.
bool PosixTerminal::ReadByte(int timeout_ms) {
  if (key_fd_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  unsigned char byte = 0;
  for (;;) {
    Resume();
    // Brought to the background ("bg"), the program waits to be brought back, as a read would.
    if (!WaitForegroundOf(key_fd_)) return false;
    int left = -1;
    if (timeout_ms >= 0) {
      left = static_cast<int>(std::max<std::chrono::milliseconds::rep>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                   std::chrono::steady_clock::now())
                 .count()));
    }
    // A stop waits while the terminal is the program's: it is taken here, between keys.
    pollfd p[2] = {{key_fd_, POLLIN, 0}, {WaitingStops(), POLLIN, 0}};
    const int ready = ::poll(p, 2, left);
    if (ready < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (ready <= 0) return false;
    if ((p[1].revents & POLLIN) != 0) {
      TakeStop();
      continue;
    }
    const ssize_t n = ::read(key_fd_, &byte, 1);
    if (n == 1) break;
    // Interrupted, or a non-blocking terminal whose byte another reader took: wait again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return false;
  }
  // Typed in the normal mode (ahead, or on a terminal that refused raw mode): Enter came as LF.
  const bool cooked = !raw_ || cooked_left_ > 0;
  if (cooked_left_ > 0) --cooked_left_;
  if (cooked && byte == '\n' && (!have_saved_modes_ || (saved_modes_.c_iflag & ICRNL) != 0)) {
    byte = '\r';
  }
  keys_ += static_cast<char>(byte);
  return true;
}

std::optional<Key> PosixTerminal::TakeKey(bool no_more) {
  for (;;) {
    const Decoded d = DecodeKey(keys_, erase_, no_more);
    if (!d.complete) return std::nullopt;
    keys_.erase(0, d.consumed);
    // A late answer to the cursor question is dropped wherever it arrives.
    if (d.key.code == KeyCode::kCursorReport) continue;
    return d.key;
  }
}

Key PosixTerminal::ReadKey() {
  Flush();
  for (;;) {
    if (std::optional<Key> key = TakeKey(false)) return *key;
    const bool partial = !keys_.empty();
    if (!ReadByte(partial ? kEscTimeoutMs : -1)) {
      if (partial) {
        if (std::optional<Key> key = TakeKey(true)) return *key;
        continue;
      }
      // The terminal is gone: nothing more can be typed, so the line is broken off.
      return Key{KeyCode::kBreak, 0};
    }
  }
}

std::optional<Key> PosixTerminal::PollKey() {
  for (;;) {
    if (std::optional<Key> key = TakeKey(false)) return key;
    if (!ReadByte(0)) return std::nullopt;
  }
}

void PosixTerminal::Discard() {
  keys_.clear();
  cooked_left_ = 0;
  if (key_fd_ >= 0 && Foreground()) {
    while (::tcflush(key_fd_, TCIFLUSH) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace solfara::platform
