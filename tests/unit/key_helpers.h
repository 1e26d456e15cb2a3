// Keys as the tables of the key tests write them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::testing {

/// A key that is no character.
inline platform::Key C(platform::KeyCode code) {
  return platform::KeyOf(code);
}

/// A character key.
inline platform::Key Char(std::uint8_t c) {
  return platform::CharacterKey(c);
}

/// A control code as the keyboard passes it on.
inline platform::Key Ctl(std::uint8_t c) {
  return platform::ControlKey(c);
}

}  // namespace solfara::testing
