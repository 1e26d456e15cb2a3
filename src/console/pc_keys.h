// The PC keyboard's keys as the console takes them: what each key does with the modifiers
// held, and the control codes as the Ctrl keys that type them, for redirected input and for
// the control codes the keyboard passes on as they were typed.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::console {

// What a key does: a character to enter, an editing key, a key that ends the line or acts
// beyond it, or one that sounds the bell or does nothing.
enum class EditCode : std::uint8_t {
  kCharacter,  // a character to enter; EditKey::character holds its code
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,     // Ctrl+Left
  kWordRight,    // Ctrl+Right
  kDeleteToEnd,  // Ctrl+End
  kEraseLine,    // Esc
  kInsert,
  kTab,
  kLineFeed,       // Ctrl+J
  kToggleKeyLine,  // Ctrl+T
  kBreak,          // Ctrl+C, Ctrl+Break
  kRefused,        // keys that sound the bell: Up, Down, Ctrl+Home, Alt+letter, ...
  kIgnored,        // keys that give no character and do nothing: PgUp, Shift+Tab, F1, ...
  kScreenChanged,  // no key: the window changed or the program went on after a stop
};

// A key as the line editor takes it: what it does, and the character it enters.
struct EditKey {
  EditCode code = EditCode::kIgnored;
  std::uint8_t character = 0;
  bool operator==(const EditKey&) const = default;
};

/// A key that is no character.
constexpr EditKey Code(EditCode code) {
  return EditKey{code, 0};
}

/// A character to enter.
constexpr EditKey Char(std::uint8_t c) {
  return EditKey{EditCode::kCharacter, c};
}

/// The key that types a single code: a character, or the Ctrl key with that code.
EditKey KeyForCode(std::uint8_t code);

/// What a key from the keyboard does, with the modifiers held.
EditKey ConsoleKey(platform::Key key);

}  // namespace solfara::console
