// The keys in the key records of the Windows console.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace solfara::platform {

/// One keyboard record of the console, as ReadConsoleInputW gives it.
struct KeyRecord {
  bool key_down = true;
  std::uint16_t virtual_key = 0;
  char16_t character = 0;
  std::uint32_t control_state = 0;  // the console's control-key state flags
};

/// The key a record stands for, as it was pressed; nothing for a record that is no key press
/// (a key-up, Shift, Ctrl or Alt alone, a keypad digit of an Alt code).
std::optional<Key> DecodeKeyRecord(const KeyRecord& record);

}  // namespace solfara::platform
