// The one item of a typed answer, as the player command is taken from it, and the storage its
// text is kept in.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace solfara::console {

/// Takes the one item out of a typed answer: a quoted text, or the text up to
/// a comma less its trailing blanks. Nothing when the line goes on after it.
std::optional<std::string_view> TakeItem(std::string_view line);

// The storage that new texts are kept in: the heap, whose end shows as a failed allocation. A
// real machine's runs out only so; a test can have it refuse the next texts before that.
class TextStorage {
 public:
  /// The next refusals texts find no storage.
  explicit TextStorage(int refusals = 0) : refusals_(refusals) {}

  /// The item kept as a new text, or nothing when no storage is left for it: the storage
  /// refuses it, or the text finds no memory.
  std::optional<platform::Bytes> MakeText(std::string_view item);

 private:
  int refusals_;
};

}  // namespace solfara::console
