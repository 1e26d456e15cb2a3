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
#include "platform/keys.h"
#include "platform/posix_signals.h"

namespace solfara::platform {
namespace {

constexpr int kEscTimeoutMs = 30;      // a lone Esc is the Esc key after this
constexpr int kReportTimeoutMs = 500;  // long enough for a slow remote link; then 1,1

// What a signal handler needs to give the terminal back; only written outside handlers
// while the state is being changed, read by handlers with async-signal-safe calls only.
struct SignalState {
  int screen_fd = -1;
  int key_fd = -1;
  volatile sig_atomic_t restore_modes = 0;
  termios saved_modes{};
  termios raw_modes{};
  volatile sig_atomic_t raw = 0;
  // Two copies of each sequence: a handler always reads the one not being written.
  char give_back[2][64] = {};
  volatile sig_atomic_t give_back_length[2] = {0, 0};
  char take_again[2][64] = {};
  volatile sig_atomic_t take_again_length[2] = {0, 0};
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t resizes = 0;       // window changes seen
  volatile sig_atomic_t continues = 0;     // times the program went on after a stop
  volatile sig_atomic_t stop_handled = 0;  // SIGTSTP was at its default at start
};
SignalState g_signal;

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void GiveBackFromHandler() {
  const int saved_errno = errno;
  const int a = g_signal.active;
  if (g_signal.give_back_length[a] > 0 && g_signal.screen_fd >= 0) {
    WriteAll(g_signal.screen_fd, g_signal.give_back[a],
             static_cast<std::size_t>(g_signal.give_back_length[a]));
  }
  if (g_signal.restore_modes && g_signal.raw) {
    ::tcsetattr(g_signal.key_fd, TCSADRAIN, &g_signal.saved_modes);
  }
  errno = saved_errno;
}

void OnEndSignal(int signal_number) {
  GiveBackFromHandler();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void OnStop(int /*signal_number*/) {
  GiveBackFromHandler();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
}

void OnContinue(int /*signal_number*/) {
  const int saved_errno = errno;
  if (g_signal.stop_handled) {
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    ::sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
  }
  g_signal.continues = g_signal.continues + 1;
  // Only a foreground process may take the terminal again.
  if (g_signal.key_fd >= 0 && ::tcgetpgrp(g_signal.key_fd) == ::getpgrp()) {
    if (g_signal.restore_modes && g_signal.raw) {
      ::tcsetattr(g_signal.key_fd, TCSADRAIN, &g_signal.raw_modes);
    }
    const int a = g_signal.active;
    if (g_signal.take_again_length[a] > 0 && g_signal.screen_fd >= 0) {
      WriteAll(g_signal.screen_fd, g_signal.take_again[a],
               static_cast<std::size_t>(g_signal.take_again_length[a]));
    }
  }
  errno = saved_errno;
}

void OnResize(int /*signal_number*/) {
  g_signal.resizes = g_signal.resizes + 1;
}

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
  g_signal.screen_fd = screen_fd_;
  g_signal.key_fd = key_fd_;
  g_signal.saved_modes = saved_modes_;
  g_signal.raw_modes = raw_modes_;
  g_signal.restore_modes = have_saved_modes_ ? 1 : 0;
  if (Present() || key_fd_ >= 0) {
    // Every end by a signal gives the terminal back first; a signal ignored at start (nohup)
    // is left ignored.
    for (const int s : EndingSignals()) HandleOverDefault(s, OnEndSignal);
    g_signal.stop_handled = HandleOverDefault(SIGTSTP, OnStop) ? 1 : 0;
    HandleOverDefault(SIGCONT, OnContinue);
    HandleOverDefault(SIGWINCH, OnResize);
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
    const sig_atomic_t before = g_signal.continues;
    ::kill(0, SIGTTOU);
    if (g_signal.continues == before) return false;
  }
  return Present();
}

void PosixTerminal::UpdateSize() const {
  const int resizes = g_signal.resizes;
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

std::string PosixTerminal::GiveBack() const {
  if (!owned_) return {};
  // Resetting the scroll region homes the cursor: a known position is set again, an unknown
  // one is saved and restored around it.
  std::string back = relative_ || !cursor_ ? "\x1b"
                                             "7\x1b[r\x1b"
                                             "8"
                                           : "\x1b[r";
  if (!relative_ && cursor_) AppendCup(back, *cursor_);
  back += "\x1b[?7h\x1b[?25h";
  return back;
}

void PosixTerminal::UpdateSignalState() {
  const std::string back = GiveBack();
  std::string again;
  if (owned_) {
    again =
        "\x1b"
        "7" +
        ScrollRegion(height_) +
        "\x1b"
        "8\x1b[?7l";
  }
  if (back.size() > sizeof g_signal.give_back[0] || again.size() > sizeof g_signal.take_again[0]) {
    return;
  }
  const int next = 1 - g_signal.active;
  std::memcpy(g_signal.give_back[next], back.data(), back.size());
  g_signal.give_back_length[next] = static_cast<sig_atomic_t>(back.size());
  std::memcpy(g_signal.take_again[next], again.data(), again.size());
  g_signal.take_again_length[next] = static_cast<sig_atomic_t>(again.size());
  g_signal.active = next;
}

void PosixTerminal::Own() {
  UpdateSize();
  // A resize may have reset the scroll region, and the window has a new last row.
  if (owned_ && region_resizes_ != seen_resizes_) owned_ = false;
  if (owned_) return;
  region_resizes_ = seen_resizes_;
  const std::string region = ScrollRegion(height_);
  if (relative_) {
    out_ +=
        "\x1b"
        "7" +
        region +
        "\x1b"
        "8";  // the cursor stays where it stood
  } else {
    out_ += region;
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

void PosixTerminal::SetRaw(bool raw) {
  if (!have_saved_modes_ || raw == raw_) return;
  // From the background the modes are not ours to change: a stop gave them back already.
  if (!Foreground()) {
    if (!raw) {
      raw_ = false;
      g_signal.raw = 0;
    }
    return;
  }
  if (raw) {
    // Whole lines typed ahead in the normal mode were cooked: their LF was an Enter.
    int waiting = 0;
    cooked_left_ = ::ioctl(key_fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
    g_signal.raw = 1;  // a handler restores the saved modes whenever they may not be in force
  }
  ::tcsetattr(key_fd_, TCSADRAIN, raw ? &raw_modes_ : &saved_modes_);
  raw_ = raw;
  if (!raw) g_signal.raw = 0;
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
  pollfd p{key_fd_, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    break;
  }
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(key_fd_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    break;
  }
  if (cooked_left_ > 0) {
    --cooked_left_;
    if (byte == '\n' && (saved_modes_.c_iflag & ICRNL) != 0) byte = '\r';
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
  if (key_fd_ >= 0 && Foreground()) ::tcflush(key_fd_, TCIFLUSH);
}

}  // namespace solfara::platform
