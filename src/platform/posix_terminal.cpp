#include "platform/posix_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>

#include "platform/cp437.h"
#include "platform/posix_calls.h"
#include "platform/posix_keys.h"
#include "platform/posix_signals.h"

namespace solfara::platform {
namespace {

constexpr std::string_view kCursorQuestion = "\x1b[6n";
constexpr int kEscTimeoutMs = 30;      // a lone Esc is the Esc key after this
constexpr int kReportTimeoutMs = 500;  // long enough for a slow remote link

// The bytes after a lead byte of UTF-8.
std::size_t ContinuationBytes(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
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

// The milliseconds until the deadline, none when it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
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

PosixTerminal::PosixTerminal() : tty_(IsTerminal(0), IsTerminal(1)) {}

PosixTerminal::~PosixTerminal() {
  Restore();
}

bool PosixTerminal::Foreground() const {
  return tty_.Foreground();
}

bool PosixTerminal::WaitForeground() {
  const int fd = tty_.ScreenFd();
  return fd >= 0 && tty_.AwaitForeground(fd);
}

// After a continue the terminal is as the program had it again (raw mode, the scroll region,
// auto-wrap off) before anything is drawn or read; in the background it waits for "fg".
void PosixTerminal::Resume() {
  const int continues = platform::Continues();
  if (continues == retaken_continues_ || !Foreground()) return;
  retaken_continues_ = continues;
  tty_.TakeRawAgain();
  const std::string again = model_.TakeAgain();
  if (!again.empty()) WriteAll(tty_.ScreenFd(), again.data(), again.size());
}

// A window change goes to the model before it draws.
void PosixTerminal::UpdateSize() {
  if (tty_.TakeResize()) model_.Resize(tty_.Width(), tty_.Rows());
}

int PosixTerminal::Width() const {
  return tty_.Width();
}

int PosixTerminal::Height() const {
  return std::max(tty_.Rows(), 2);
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
  tty_.ScreenOwned(false);
}

// Takes what the model says a drawing needs; a stop waits while the terminal is the program's.
void PosixTerminal::Draw(const std::string& bytes) {
  out_ += bytes;
  tty_.ScreenOwned(model_.Owned());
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
  UpdateSize();
  if (!Foreground() || !model_.Drawable(at)) return;
  NoteContinue();
  const std::size_t n = model_.Fit(at, text.size());
  Draw(model_.Draw(at, n));
  for (std::size_t i = 0; i < n; ++i) AppendGlyph(static_cast<unsigned char>(text[i]));
}

void PosixTerminal::BlankRow(int row) {
  UpdateSize();
  if (!Foreground() || !model_.Drawable({row, 1})) return;
  NoteContinue();
  Draw(model_.Blank(row));
}

void PosixTerminal::ScrollWindow() {
  if (!Foreground()) return;
  UpdateSize();
  NoteContinue();
  Draw(model_.ScrollWindow());
}

void PosixTerminal::ScrollScreen() {
  if (!Foreground()) return;
  UpdateSize();
  NoteContinue();
  Draw(model_.ScrollScreen());
}

void PosixTerminal::MoveCursor(CellPosition to) {
  if (!Foreground()) return;
  UpdateSize();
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
  if (!out_.empty() && Foreground()) WriteAll(tty_.ScreenFd(), out_.data(), out_.size());
  out_.clear();
}

void PosixTerminal::HandOver() {
  Flush();
  DropLateAnswer();
  const std::string back = model_.GiveBack();
  if (!back.empty() && Foreground()) {
    Insist([&] { return WriteAll(tty_.ScreenFd(), back.data(), back.size()); });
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
  if (tty_.Raw()) tty_.SetRaw(false);
  HandOver();
}

CellPosition PosixTerminal::ReadCursor() {
  UpdateSize();
  NoteContinue();
  if (const std::optional<CellPosition> known = model_.KnownCursor()) return *known;
  if (!Foreground() || tty_.KeyFd() < 0 || !answers_reports_ || question_waiting_) {
    return CountFromHere();
  }
  Flush();
  const bool was_raw = tty_.Raw();
  tty_.SetRaw(true);
  // Keys typed ahead belong to whoever reads them next, the answer would come behind them:
  // only a program reading its own keys (the keyboard open) asks among them.
  if (!was_raw && BytesWaiting()) {
    tty_.SetRaw(false);
    return CountFromHere();
  }
  WriteAll(tty_.ScreenFd(), kCursorQuestion.data(), kCursorQuestion.size());
  question_waiting_ = true;
  CellPosition at{1, 1};
  const bool answered = AwaitAnswer(at);
  if (!was_raw) tty_.SetRaw(false);
  if (!answered) {
    answers_reports_ = false;  // a terminal that did not answer once is not asked again
    return CountFromHere();
  }
  return model_.Answer(at);
}

// A question still unanswered when the terminal is given up: its answer must not reach the
// next program.
void PosixTerminal::DropLateAnswer() {
  if (!question_waiting_) return;
  if (tty_.KeyFd() < 0 || !Foreground()) {
    question_waiting_ = false;
    return;
  }
  const bool was_raw = tty_.Raw();
  tty_.SetRaw(true);
  CellPosition at;
  (void)AwaitAnswer(at);
  question_waiting_ = false;
  if (!was_raw) tty_.SetRaw(false);
}

void PosixTerminal::Open() {
  tty_.SetRaw(true);
}

void PosixTerminal::Close() {
  tty_.SetRaw(false);
}

// Reads one byte: what is not needed stays in the terminal for the next program. A resize
// or a continue while waiting ends the wait, so that the screen can follow at once.
PosixTerminal::Read PosixTerminal::ReadByte(int timeout_ms) {
  const int fd = tty_.KeyFd();
  if (fd < 0) return Read::kGone;
  const int resizes = Resizes();
  const int continues = Continues();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  unsigned char byte = 0;
  for (;;) {
    Resume();
    if (!tty_.ReadyToRead()) return Read::kGone;
    if (Resizes() != resizes || Continues() != continues) return Read::kChanged;
    // A stop waits while the terminal is the program's: it is taken here, between keys.
    pollfd p[2] = {{fd, POLLIN, 0}, {WaitingStops(), POLLIN, 0}};
    const int ready = ::poll(p, 2, timeout_ms < 0 ? -1 : MillisecondsUntil(deadline));
    if (ready < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (ready == 0) return Read::kNothing;
    if (ready < 0) return Read::kGone;
    if ((p[1].revents & POLLIN) != 0) {
      TakeStop();
      continue;
    }
    const ssize_t n = ::read(fd, &byte, 1);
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
  tty_.BeginKeyWait();
  Flush();
  const Key key = NextKey();
  told_resizes_ = Resizes();
  told_continues_ = Continues();
  return key;
}

// The next key, or the news of a change since ReadKey last returned: one that came while
// the caller drew, after it had looked at the window, is not lost.
Key PosixTerminal::NextKey() {
  for (;;) {
    if (std::optional<Key> key = TakeKey(false)) return *key;
    const bool partial = !keys_.empty();
    if (!partial && (Resizes() != told_resizes_ || Continues() != told_continues_)) {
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
  const int fd = tty_.KeyFd();
  if (fd >= 0 && tty_.Foreground()) {
    while (::tcflush(fd, TCIFLUSH) != 0 && errno == EINTR) {
    }
  }
}

bool PosixTerminal::BytesWaiting() {
  int waiting = 0;
  return Control(tty_.KeyFd(), FIONREAD, &waiting) && waiting > 0;
}

bool PosixTerminal::AwaitAnswer(CellPosition& at) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kReportTimeoutMs);
  while (!TakeCursorReport(keys_, at)) {
    const int left = MillisecondsUntil(deadline);
    if (left <= 0) return false;
    const Read read = ReadByte(left);
    if (read == Read::kNothing || read == Read::kGone) return false;
  }
  question_waiting_ = false;
  return true;
}

}  // namespace solfara::platform
