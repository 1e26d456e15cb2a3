// The control codes as the Ctrl keys that type them: for redirected input, and for
// the control codes the keyboard passes on as they were typed.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::console {

/// The key that types a single code: a character, or the Ctrl key with that code.
platform::Key KeyForCode(std::uint8_t code);

/// A key from the keyboard as the console takes it: a control code becomes its Ctrl key.
platform::Key ConsoleKey(platform::Key key);

}  // namespace solfara::console
