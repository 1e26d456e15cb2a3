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
#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "platform/posix_calls.h"
#include "platform/posix_keys.h"
#include "platform/posix_signals.h"

namespace solfara::platform {
namespace {

// The bytes after a lead byte of UTF-8.
std::size_t ContinuationBytes(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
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

constexpr std::string_view kCursorQuestion = "\x1b[6n";
constexpr int kEscTimeoutMs = 30;      // a lone Esc is the Esc key after this
constexpr int kReportTimeoutMs = 500;  // long enough for a slow remote link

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
  seen_continues_ = platform::Continues();
  retaken_continues_ = seen_continues_;
  told_continues_ = seen_continues_;
  told_resizes_ = Resizes();
  if (key_fd_ >= 0 && GetModes(key_fd_, saved_modes_)) {
    have_saved_modes_ = true;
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

// Asked once, then known until the program stops and goes on, or waits for a key again:
// only job control moves the terminal between process groups while the program runs.
bool PosixTerminal::Foreground() const {
  if (!Present()) return false;
  const int continues = platform::Continues();
  if (!foreground_ || foreground_continues_ != continues) {
    foreground_continues_ = continues;
    foreground_ = InForeground(screen_fd_);
  }
  return *foreground_;
}

bool PosixTerminal::WaitForeground() {
  return Present() && AwaitForeground(screen_fd_);
}

// Not in the background, after a stop if it had to be: the terminal is the program's, which
// is known from here until the next stop.
bool PosixTerminal::AwaitForeground(int fd) {
  if (!WaitForegroundOf(fd)) return false;
  foreground_ = true;
  foreground_continues_ = platform::Continues();
  return true;
}

bool PosixTerminal::WaitForegroundOf(int fd) {
  while (InBackground(fd)) {
    // Job control stops a background program that needs its terminal, as it would stop one
    // that wrote to it; "fg" lets it go on. A stop that does not come (an orphaned group,
    // SIGTTOU ignored) leaves the program without a screen.
    HoldStops(false);
    const int before = platform::Continues();
    ::kill(0, SIGTTOU);
    UpdateHold();
    if (platform::Continues() == before) return false;
  }
  return true;
}

void PosixTerminal::UpdateHold() {
  HoldStops(raw_ || model_.Owned());
}

// After a continue the terminal is as the program had it again (raw mode, the scroll region,
// auto-wrap off) before anything is drawn or read; in the background it waits for "fg".
void PosixTerminal::Resume() {
  const int continues = platform::Continues();
  if (continues == retaken_continues_ || !Foreground()) return;
  retaken_continues_ = continues;
  if (raw_) Insist([&] { return SetModes(key_fd_, raw_modes_); });
  const std::string again = model_.TakeAgain();
  if (!again.empty()) WriteAll(screen_fd_, again.data(), again.size());
}

void PosixTerminal::UpdateSize() const {
  const int resizes = Resizes();
  if (resizes == seen_resizes_) return;
  seen_resizes_ = resizes;
  resized_ = true;
  winsize size{};
  if (Present() && Control(screen_fd_, TIOCGWINSZ, &size)) {
    if (size.ws_col > 0) width_ = size.ws_col;
    if (size.ws_row > 0) rows_ = size.ws_row;
  }
  height_ = std::max(rows_, 2);
}

// A window change goes to the model before it draws.
void PosixTerminal::FollowWindow() {
  UpdateSize();
  if (std::exchange(resized_, false)) model_.Resize(width_, rows_);
}

int PosixTerminal::Width() const {
  UpdateSize();
  return width_;
}

int PosixTerminal::Height() const {
  UpdateSize();
  return height_;
}

int PosixTerminal::Continues() const {
  return platform::Continues();
}

// After a stop the shell had the terminal: where the cursor is, and the scroll region, are
// its business until they are asked and set again.
void PosixTerminal::NoteContinue() {
  const int continues = platform::Continues();
  if (continues == seen_continues_) return;
  seen_continues_ = continues;
  Forget();
}

void PosixTerminal::Forget() {
  model_.Forget();
  UpdateHold();
}

// Takes what the model says a drawing needs; a stop waits while the terminal is the program's.
void PosixTerminal::Draw(const std::string& bytes) {
  out_ += bytes;
  UpdateHold();
}

// The position cannot be had: drawing goes on from where the terminal's cursor stands.
CellPosition PosixTerminal::CountFromHere() {
  Draw(model_.CountFromHere());
  return CellPosition{1, 1};
}

void PosixTerminal::UpdateSignalState() {
  SetHandlerSequences(model_.GiveBack(), model_.TakeAgain());
}

void PosixTerminal::AppendGlyph(unsigned char byte) {
  // Printable ASCII is itself in every character set: the locale is looked up only for
  // another byte.
  if (byte >= 0x20 && byte < 0x7F) {
    out_ += static_cast<char>(byte);
    return;
  }
  if (!utf8_) utf8_ = LocaleIsUtf8();
  if (*utf8_) {
    out_ += Cp437Glyph(byte);
  } else {
    out_ += AsciiGlyph(byte);
  }
}

void PosixTerminal::Print(std::string_view bytes) {
  model_.Print();
  for (const char c : bytes) {
    if (c == '\r' || c == '\n' || c == '\a') {
      out_ += c;
    } else {
      AppendGlyph(static_cast<unsigned char>(c));
    }
  }
}

void PosixTerminal::PutText(CellPosition at, std::string_view text) {
  FollowWindow();
  if (!Foreground() || !model_.Drawable(at)) return;
  NoteContinue();
  const std::size_t n = model_.Fit(at, text.size());
  Draw(model_.Draw(at, n));
  for (std::size_t i = 0; i < n; ++i) AppendGlyph(static_cast<unsigned char>(text[i]));
}

void PosixTerminal::BlankRow(int row) {
  FollowWindow();
  if (!Foreground() || !model_.Drawable({row, 1})) return;
  NoteContinue();
  Draw(model_.Blank(row));
}

void PosixTerminal::ScrollWindow() {
  if (!Foreground()) return;
  FollowWindow();
  NoteContinue();
  Draw(model_.ScrollWindow());
}

void PosixTerminal::ScrollScreen() {
  if (!Foreground()) return;
  FollowWindow();
  NoteContinue();
  Draw(model_.ScrollScreen());
}

void PosixTerminal::MoveCursor(CellPosition to) {
  if (!Foreground()) return;
  FollowWindow();
  NoteContinue();
  Draw(model_.MoveCursor(to));
}

void PosixTerminal::Bell() {
  if (Foreground()) out_ += '\a';
}

void PosixTerminal::Flush() {
  Resume();
  // A signal from here on gives back what the terminal is about to be.
  UpdateSignalState();
  // In the background the terminal is another program's: nothing is sent.
  if (!out_.empty() && Foreground()) WriteAll(screen_fd_, out_.data(), out_.size());
  out_.clear();
}

void PosixTerminal::HandOver() {
  Flush();
  DropLateAnswer();
  const std::string back = model_.GiveBack();
  if (!back.empty() && Foreground()) {
    Insist([&] { return WriteAll(screen_fd_, back.data(), back.size()); });
  }
  // Given back: a signal from here on has nothing to give back.
  SetHandlerSequences("", "");
  Forget();
}

void PosixTerminal::Retake() {
  Forget();
}

void PosixTerminal::Restore() {
  Flush();
  DropLateAnswer();
  if (raw_) SetRaw(false);
  HandOver();
}

CellPosition PosixTerminal::ReadCursor() {
  FollowWindow();
  NoteContinue();
  if (const std::optional<CellPosition> known = model_.KnownCursor()) return *known;
  if (!Foreground() || key_fd_ < 0 || !answers_reports_ || question_waiting_) {
    return CountFromHere();
  }
  Flush();
  const bool was_raw = raw_;
  SetRaw(true);
  // Keys typed ahead belong to whoever reads them next, the answer would come behind them:
  // only a program reading its own keys (the keyboard open) asks among them.
  if (!was_raw && KeysWaiting()) {
    SetRaw(false);
    return CountFromHere();
  }
  WriteAll(screen_fd_, kCursorQuestion.data(), kCursorQuestion.size());
  question_waiting_ = true;
  CellPosition at{1, 1};
  const bool answered = AwaitAnswer(
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kReportTimeoutMs), at);
  if (!was_raw) SetRaw(false);
  if (!answered) {
    answers_reports_ = false;  // a terminal that did not answer once is not asked again
    return CountFromHere();
  }
  return model_.Answer(at);
}

// Bytes typed before the answer stay, in order, as the next keys; nothing after it is read.
bool PosixTerminal::AwaitAnswer(std::chrono::steady_clock::time_point deadline, CellPosition& at) {
  while (!TakeCursorReport(keys_, at)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    const Read read = ReadByte(static_cast<int>(left));
    if (read == Read::kNothing || read == Read::kGone) return false;
  }
  question_waiting_ = false;
  return true;
}

// A question still unanswered when the terminal is given up: its answer must not reach the
// next program.
void PosixTerminal::DropLateAnswer() {
  if (!question_waiting_) return;
  if (key_fd_ < 0 || !Foreground()) {
    question_waiting_ = false;
    return;
  }
  const bool was_raw = raw_;
  SetRaw(true);
  CellPosition at;
  (void)AwaitAnswer(std::chrono::steady_clock::now() + std::chrono::milliseconds(kReportTimeoutMs),
                    at);
  question_waiting_ = false;
  if (!was_raw) SetRaw(false);
}

bool PosixTerminal::KeysWaiting() const {
  int waiting = 0;
  return Control(key_fd_, FIONREAD, &waiting) && waiting > 0;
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

// Reads one byte: what is not needed stays in the terminal for the next program. A resize
// or a continue while waiting ends the wait, so that the screen can follow at once.
PosixTerminal::Read PosixTerminal::ReadByte(int timeout_ms) {
  if (key_fd_ < 0) return Read::kGone;
  const int resizes = Resizes();
  const int continues = platform::Continues();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  unsigned char byte = 0;
  for (;;) {
    Resume();
    // Brought to the background ("bg"), the program waits to be brought back, as a read would.
    // That is asked once for each key wait, and again only after a stop.
    if (check_foreground_ || platform::Continues() != checked_continues_) {
      checked_continues_ = platform::Continues();
      const bool known = foreground_ && *foreground_ && foreground_continues_ == checked_continues_;
      if (!known && !AwaitForeground(key_fd_)) return Read::kGone;
      check_foreground_ = false;
    }
    if (Resizes() != resizes || platform::Continues() != continues) return Read::kChanged;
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
    if (ready == 0) return Read::kNothing;
    if (ready < 0) return Read::kGone;
    if ((p[1].revents & POLLIN) != 0) {
      TakeStop();
      continue;
    }
    const ssize_t n = ::read(key_fd_, &byte, 1);
    if (n == 1) break;
    // Interrupted, or a non-blocking terminal whose byte another reader took: wait again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return Read::kGone;
  }
  keys_ += static_cast<char>(byte);
  return Read::kByte;
}

std::optional<Key> PosixTerminal::TakeKey(bool no_more) {
  for (;;) {
    const Decoded d = DecodeKey(keys_, no_more, question_waiting_);
    if (!d.complete) return std::nullopt;
    keys_.erase(0, d.consumed);
    // The answer to a question that stopped waiting for it: not a key.
    if (d.key.code == KeyCode::kCursorReport) {
      question_waiting_ = false;
      continue;
    }
    return d.key;
  }
}

Key PosixTerminal::ReadKey() {
  // A new key wait: whether the terminal is the program's is asked afresh.
  foreground_.reset();
  check_foreground_ = true;
  Flush();
  const Key key = NextKey();
  told_resizes_ = Resizes();
  told_continues_ = platform::Continues();
  return key;
}

// The next key, or the news of a change since ReadKey last returned: one that came while
// the caller drew, after it had looked at the window, is not lost.
Key PosixTerminal::NextKey() {
  for (;;) {
    if (std::optional<Key> key = TakeKey(false)) return *key;
    const bool partial = !keys_.empty();
    if (!partial && (Resizes() != told_resizes_ || platform::Continues() != told_continues_)) {
      return Key{KeyCode::kScreenChanged, 0};
    }
    const Read read = ReadByte(partial ? kEscTimeoutMs : -1);
    if (read == Read::kChanged && !partial) return Key{KeyCode::kScreenChanged, 0};
    if (read == Read::kNothing || (read == Read::kGone && partial)) {
      if (std::optional<Key> key = TakeKey(true)) return *key;
      continue;
    }
    // The terminal is gone: nothing more can be typed, so the line is broken off.
    if (read == Read::kGone) return Key{KeyCode::kBreak, 0};
  }
}

Key PosixTerminal::ReadWholeKey() {
  const int continues = told_continues_;
  Key key = ReadKey();
  while (key.code == KeyCode::kScreenChanged) {
    if (told_continues_ != continues) return key;  // went on after a stop
    key = ReadKey();
  }
  if (key.code != KeyCode::kCharacter) return key;
  // The rest of a character of several bytes belongs to it, not to the next program: known
  // by the shape of its bytes, since terminals send UTF-8 whatever the locale says.
  for (std::size_t rest = ContinuationBytes(key.character); rest > 0; --rest) {
    if (keys_.empty() && ReadByte(kEscTimeoutMs) != Read::kByte) break;
    const auto next = static_cast<unsigned char>(keys_.front());
    if ((next & 0xC0) != 0x80) break;
    keys_.erase(0, 1);
  }
  return key;
}

std::optional<Key> PosixTerminal::PollKey() {
  for (;;) {
    if (std::optional<Key> key = TakeKey(false)) return key;
    if (ReadByte(0) != Read::kByte) return std::nullopt;
  }
}

void PosixTerminal::Discard() {
  keys_.clear();
  if (key_fd_ >= 0 && Foreground()) {
    while (::tcflush(key_fd_, TCIFLUSH) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace solfara::platform
