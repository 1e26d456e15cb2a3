// The keys in the byte sequences that terminals send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace solfara::platform {

struct Decoded {
  bool complete = false;  // false: the bytes so far begin a sequence; more are needed
  Key key{};
  std::size_t consumed = 0;
  bool cursor_report = false;  // the bytes are the answer to the cursor question, no key
};

/// Decodes one key from the front of the bytes read from a terminal. With
/// no_more set, no further byte is coming soon, so a partial sequence is taken
/// as the keys it begins with (a lone Esc is the Esc key). With report_awaited set,
/// a cursor position report is the answer to the question, not a key. The key is the one
/// pressed, with its modifiers; what it does is the console's to decide.
Decoded DecodeKey(std::string_view bytes, bool no_more, bool report_awaited);

}  // namespace solfara::platform
