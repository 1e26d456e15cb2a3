// Keys read from the terminal one byte at a time, so that nothing typed for the next program
// is taken: the bytes read and not yet taken as keys, a lone Esc told from the start of a
// sequence by a short wait, the answer to the cursor position question, which arrives
// among the keys, and mouse reports, which are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_tty.h"

namespace solfara::platform {

// What reading keys needs of the screen around its waits.
class KeyWaits {
 public:
  /// A key wait begins: what was drawn goes out.
  virtual void BeforeKeyWait() = 0;
  /// Before each wait for a byte: after a continue the terminal is as the program had it.
  virtual void BeforeRead() = 0;

 protected:
  ~KeyWaits() = default;
};

class PosixKeyReader {
 public:
  PosixKeyReader(PosixTty& tty, KeyWaits& waits) : tty_(tty), waits_(waits) {}

  /// The next key; kScreenChanged when the window changed or the program went on after a
  /// stop since the last key, kBreak when the terminal is gone.
  Key ReadKey();
  /// One key with every byte it came as (a bracketed paste: its text and end marker too);
  /// kScreenChanged only after a continue.
  Key ReadWholeKey();
  /// The next key if one is already waiting, without waiting.
  std::optional<Key> PollKey();
  /// Drops every key typed ahead, read or not.
  void Discard();

  /// Whether bytes typed ahead wait in the terminal, not yet read.
  bool BytesWaiting();
  /// The cursor position question was sent: its answer is no key.
  void Asked() { question_waiting_ = true; }
  /// Asked, and the answer has not come yet.
  bool QuestionWaiting() const { return question_waiting_; }
  /// Reads until the answer comes, half a second at most; bytes typed before it stay, in
  /// order, as the next keys, and nothing after it is read. Whether it came.
  bool AwaitAnswer(CellPosition& at);
  /// The question is given up: an answer still to come is read away first when it can be,
  /// so that it does not reach the next program.
  void DropAnswer(bool can_read);

 private:
  enum class Read : std::uint8_t { kByte, kNothing, kChanged, kGone };

  Read ReadByte(int timeout_ms);
  Key NextKey();
  std::optional<Key> TakeKey(bool no_more);
  void TakePaste();

  PosixTty& tty_;
  KeyWaits& waits_;
  std::string keys_;               // bytes read from the terminal and not yet taken as keys
  bool question_waiting_ = false;  // asked, and the answer has not come yet
  bool paste_started_ = false;     // the key ReadKey last gave began a bracketed paste
  int told_resizes_ = 0;           // window changes when ReadKey last returned
  int told_continues_ = 0;         // continues when ReadKey last returned
};

}  // namespace solfara::platform
