#include "platform/posix/key_buffer.h"

#include <algorithm>

#include "platform/posix/posix_keys.h"

namespace solfara::platform {
namespace {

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

std::optional<Key> KeyBuffer::TakeKey(bool no_more) {
  paste_started_ = false;
  for (;;) {
    const Decoded d = DecodeKey(bytes_, no_more, question_waiting_);
    if (!d.complete) return std::nullopt;
    bytes_.erase(0, d.consumed);
    // The answer to a question that stopped waiting for it: not a key.
    if (d.sequence == Sequence::kCursorReport) {
      question_waiting_ = false;
      continue;
    }
    // A mouse report is no key, wherever one is read: dropped whole, so that neither the
    // press nor its release, which comes later, ever ends a key wait or reaches the shell.
    // Nor is a report of the window's focus, which comes whenever the user looks elsewhere.
    if (d.sequence == Sequence::kMouseReport || d.sequence == Sequence::kFocusReport) continue;
    paste_started_ = d.sequence == Sequence::kPasteStart;
    return d.key;
  }
}

// Neither a line of a paste nor its end marker may reach the next program as typed.
bool KeyBuffer::TakePasteEnd() {
  if (const std::size_t end = bytes_.find(kPasteEnd); end != std::string::npos) {
    bytes_.erase(0, end + kPasteEnd.size());
    paste_started_ = false;
    return true;
  }
  if (bytes_.size() > kPasteEnd.size()) bytes_.erase(0, bytes_.size() - kPasteEnd.size());
  return false;
}

void KeyBuffer::EndPaste() {
  bytes_.clear();
  paste_started_ = false;
}

// Known by the shape of its bytes, since terminals send UTF-8 whatever the locale says.
bool KeyBuffer::TakeContinuation() {
  if (bytes_.empty()) return false;
  const auto next = static_cast<unsigned char>(bytes_.front());
  if ((next & 0xC0) != 0x80) return false;
  bytes_.erase(0, 1);
  return true;
}

void KeyBuffer::Clear() {
  bytes_.clear();
}

bool KeyBuffer::TakeAnswer(CellPosition& at) {
  if (!TakeCursorReport(bytes_, at)) return false;
  question_waiting_ = false;
  return true;
}

}  // namespace solfara::platform
