// Keys as the tests write them: what was pressed, with the modifiers held. One vocabulary for
// every test: Ch a character, K a key that is no character, Ctl a control code as typed.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::testing {

inline constexpr platform::Modifiers kShift{.shift = true};
inline constexpr platform::Modifiers kAlt{.alt = true};
inline constexpr platform::Modifiers kCtrl{.ctrl = true};
inline constexpr platform::Modifiers kShiftAlt{.shift = true, .alt = true};
inline constexpr platform::Modifiers kShiftCtrl{.shift = true, .ctrl = true};
inline constexpr platform::Modifiers kAltCtrl{.alt = true, .ctrl = true};

/// A key that is no character.
inline platform::Key K(platform::KeyCode code, platform::Modifiers modifiers = {}) {
  return platform::KeyOf(code, modifiers);
}

/// A character key.
inline platform::Key Ch(std::uint8_t c, platform::Modifiers modifiers = {}) {
  return platform::CharacterKey(c, modifiers);
}

/// A control code as the keyboard passes it on.
inline platform::Key Ctl(std::uint8_t c, platform::Modifiers modifiers = {}) {
  return platform::ControlKey(c, modifiers);
}

}  // namespace solfara::testing
