// The keys in the byte sequences that terminals send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace solfara::platform {

// What decoded bytes are, besides the key they name.
enum class Sequence : std::uint8_t {
  kKey,           // a key
  kCursorReport,  // the answer to the cursor question: no key
  kMouseReport,   // a mouse report (X10 or SGR), sent while another program left mouse
                  // tracking on: no key
  kFocusReport,   // ESC [ I or ESC [ O, the terminal's window gaining or losing the focus,
                  // sent while another program left focus reporting on: no key
  kPasteStart,    // ESC [ 200 ~, before the text of a bracketed paste: no key of its own
};

struct Decoded {
  bool complete = false;  // false: the bytes so far begin a sequence; more are needed
  Key key{};
  std::size_t consumed = 0;
  Sequence sequence = Sequence::kKey;
};

/// The bytes that follow the lead byte of a UTF-8 character (0 for any other byte): known by
/// the shape of its bytes, since terminals send UTF-8 whatever the locale says.
std::size_t Utf8ContinuationBytes(std::uint8_t lead);

/// The end of a bracketed paste: ESC [ 201 ~.
inline constexpr std::string_view kPasteEnd = "\x1b[201~";

/// Decodes one key from the front of the bytes read from a terminal. With
/// no_more set, no further byte is coming soon, so a partial sequence is taken
/// as the keys it begins with (a lone Esc is the Esc key). With report_awaited set,
/// a cursor position report is the answer to the question, not a key. The key is the one
/// pressed, with its modifiers; what it does is the console's to decide. Bytes that are no
/// key (a report, the start of a paste) say so in the sequence, with the key kOther.
Decoded DecodeKey(std::string_view bytes, bool no_more, bool report_awaited);

}  // namespace solfara::platform
