#include "platform/posix/posix_key_reader.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_keys.h"
#include "platform/posix/posix_signals.h"

namespace solfara::platform {
namespace {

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

// The milliseconds until the deadline, none when it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

// Reads one byte: what is not needed stays in the terminal for the next program. A resize
// or a continue while waiting ends the wait, so that the screen can follow at once.
PosixKeyReader::Read PosixKeyReader::ReadByte(int timeout_ms) {
  const int fd = tty_.KeyFd();
  if (fd < 0) return Read::kGone;
  const int resizes = Resizes();
  const int continues = Continues();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  unsigned char byte = 0;
  for (;;) {
    waits_.BeforeRead();
    if (!tty_.ReadyToRead()) return Read::kGone;
    if (Resizes() != resizes || Continues() != continues) return Read::kChanged;
    // A stop waits while the terminal is the program's: it is taken here, between keys.
    pollfd p[2] = {{fd, POLLIN, 0}, {WaitingStops(), POLLIN, 0}};
    const int ready = ::poll(p, 2, timeout_ms < 0 ? -1 : MillisecondsUntil(deadline));
    // Not Repeated: a signal that interrupts the wait (a resize, a continue) is looked at
    // above before the wait goes on.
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

std::optional<Key> PosixKeyReader::TakeKey(bool no_more) {
  for (;;) {
    const Decoded d = DecodeKey(keys_, no_more, question_waiting_);
    if (!d.complete) return std::nullopt;
    keys_.erase(0, d.consumed);
    // The answer to a question that stopped waiting for it: not a key.
    if (d.sequence == Sequence::kCursorReport) {
      question_waiting_ = false;
      continue;
    }
    // A mouse report is no key, wherever one is read: dropped whole, so that neither the
    // press nor its release, which comes later, ever ends a key wait or reaches the shell.
    if (d.sequence == Sequence::kMouseReport) continue;
    paste_started_ = d.sequence == Sequence::kPasteStart;
    return d.key;
  }
}

Key PosixKeyReader::ReadKey() {
  // A new key wait: whether the terminal is the program's is asked afresh.
  tty_.BeginKeyWait();
  waits_.BeforeKeyWait();
  paste_started_ = false;
  const Key key = NextKey();
  told_resizes_ = Resizes();
  told_continues_ = Continues();
  return key;
}

// The next key, or the news of a change since ReadKey last returned: one that came while
// the caller drew, after it had looked at the window, is not lost.
Key PosixKeyReader::NextKey() {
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

Key PosixKeyReader::ReadWholeKey() {
  const int continues = told_continues_;
  Key key = ReadKey();
  while (key.code == KeyCode::kScreenChanged) {
    if (told_continues_ != continues) return key;  // went on after a stop
    key = ReadKey();
  }
  if (paste_started_) {
    TakePaste();
    return key;
  }
  if (key.code != KeyCode::kCharacter || key.modifiers.any()) return key;
  // The rest of a character of several bytes belongs to it, not to the next program: known
  // by the shape of its bytes, since terminals send UTF-8 whatever the locale says.
  for (std::size_t rest = Utf8ContinuationBytes(key.character); rest > 0; --rest) {
    if (keys_.empty() && ReadByte(kEscTimeoutMs) != Read::kByte) break;
    const auto next = static_cast<unsigned char>(keys_.front());
    if ((next & 0xC0) != 0x80) break;
    keys_.erase(0, 1);
  }
  return key;
}

// A bracketed paste is one key, the text pasted and its end marker with it: neither a line of
// it nor the marker may reach the next program as typed. Read to the end marker, or until the
// terminal sends nothing for as long as a slow link may take; only the marker's length is kept.
void PosixKeyReader::TakePaste() {
  paste_started_ = false;
  for (;;) {
    if (const std::size_t end = keys_.find(kPasteEnd); end != std::string::npos) {
      keys_.erase(0, end + kPasteEnd.size());
      return;
    }
    if (keys_.size() > kPasteEnd.size()) keys_.erase(0, keys_.size() - kPasteEnd.size());
    const Read read = ReadByte(kReportTimeoutMs);
    if (read == Read::kNothing || read == Read::kGone) {
      keys_.clear();
      return;
    }
  }
}

std::optional<Key> PosixKeyReader::PollKey() {
  for (;;) {
    if (std::optional<Key> key = TakeKey(false)) return key;
    if (ReadByte(0) != Read::kByte) return std::nullopt;
  }
}

void PosixKeyReader::Discard() {
  keys_.clear();
  const int fd = tty_.KeyFd();
  if (fd >= 0 && tty_.Foreground()) {
    (void)Repeated([&] { return ::tcflush(fd, TCIFLUSH); });
  }
}

bool PosixKeyReader::BytesWaiting() {
  int waiting = 0;
  return Control(tty_.KeyFd(), FIONREAD, &waiting) && waiting > 0;
}

bool PosixKeyReader::AwaitAnswer(CellPosition& at) {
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

void PosixKeyReader::DropAnswer(bool can_read) {
  CellPosition at;
  if (can_read) (void)AwaitAnswer(at);
  question_waiting_ = false;
}

}  // namespace solfara::platform
