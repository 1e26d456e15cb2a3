// Keys as the line editor knows them, from typed codes and from the byte
// sequences that terminals send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace solfara::platform {

/// The key that types a single code: a character, or the Ctrl key with that code.
Key KeyForCode(std::uint8_t code);

struct Decoded {
  bool complete = false;  // false: the bytes so far begin a sequence; more are needed
  Key key{};
  std::size_t consumed = 0;
};

/// Decodes one key from the front of the bytes read from a terminal. With
/// no_more set, no further byte is coming soon, so a partial sequence is taken
/// as the keys it begins with (a lone Esc is the Esc key).
Decoded DecodeKey(std::string_view bytes, std::uint8_t erase, bool no_more);

}  // namespace solfara::platform
