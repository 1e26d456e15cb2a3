// The keyboard side of the terminal: raw mode, keys read one byte at a time, and
// the cursor position question, whose answer arrives among the keys.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/keys.h"
#include "platform/posix_signals.h"
#include "platform/posix_terminal.h"

namespace solfara::platform {
namespace {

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
    }
    return;
  }
  if (raw) {
    // Whole lines typed ahead in the normal mode were cooked: their LF was an Enter.
    int waiting = 0;
    cooked_left_ = ::ioctl(key_fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
    SetHandlerRaw(true);  // a handler restores the saved modes whenever they may not be in force
  }
  ::tcsetattr(key_fd_, TCSADRAIN, raw ? &raw_modes_ : &saved_modes_);
  raw_ = raw;
  if (!raw) SetHandlerRaw(false);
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
