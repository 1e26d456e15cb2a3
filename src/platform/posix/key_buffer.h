// The bytes read from the terminal and not yet taken as keys, and the keys taken off them:
// a lone Esc told from the start of a sequence only when no more comes, the answer to the
// cursor position question, which arrives among the keys, mouse reports, which are dropped,
// and a bracketed paste, which is one key with all it holds. No system call is made here:
// the terminal's loop reads the bytes and puts them in.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace solfara::platform {

class KeyBuffer {
 public:
  /// A byte read from the terminal.
  void Add(char byte) { bytes_ += byte; }
  /// Whether bytes are held that are not yet a whole key.
  bool Partial() const { return !bytes_.empty(); }
  /// The next key off the bytes held, none when they are not yet a whole key; with no_more,
  /// the bytes held are all that come (a lone Esc is the Esc key).
  std::optional<Key> TakeKey(bool no_more);
  /// Whether the key TakeKey last gave began a bracketed paste.
  bool PasteStarted() const { return paste_started_; }
  /// The rest of a bracketed paste, up to its end marker, once the bytes hold it: whether it is
  /// over. Only the marker's length is kept meanwhile.
  bool TakePasteEnd();
  /// Drops the paste's bytes held: no more of it came.
  void EndPaste();
  /// Takes one continuation byte of a character of several bytes, when one is first: whether
  /// one was taken.
  bool TakeContinuation();
  /// Drops every byte held.
  void Clear();

  /// The cursor position question was sent: its answer is no key.
  void Asked() { question_waiting_ = true; }
  /// Asked, and the answer has not come yet.
  bool QuestionWaiting() const { return question_waiting_; }
  /// Takes the answer to the question out of the bytes held, those around it staying, in
  /// order, as the next keys: whether it is there.
  bool TakeAnswer(CellPosition& at);
  /// The question is given up: an answer that comes later is no key either.
  void GiveUpQuestion() { question_waiting_ = false; }

 private:
  std::string bytes_;              // bytes read from the terminal and not yet taken as keys
  bool question_waiting_ = false;  // asked, and the answer has not come yet
  bool paste_started_ = false;     // the key TakeKey last gave began a bracketed paste
};

}  // namespace solfara::platform
