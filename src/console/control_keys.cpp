#include "console/control_keys.h"

namespace solfara::console {

using platform::Key;
using platform::KeyCode;

namespace {

constexpr Key Code(KeyCode code) {
  return Key{code, 0};
}
constexpr Key Char(std::uint8_t c) {
  return Key{KeyCode::kCharacter, c};
}

}  // namespace

Key KeyForCode(std::uint8_t code) {
  using K = KeyCode;
  // The control codes as the Ctrl keys that type them, four a row, labelled with the first.
  // clang-format off
  static constexpr Key kControl[32] = {
      Code(K::kRefused),   Char(1),                 Code(K::kWordLeft),  Code(K::kBreak),    // 00
      Char(4),             Code(K::kDeleteToEnd),   Code(K::kWordRight), Code(K::kRefused),  // 04
      Code(K::kBackspace), Code(K::kTab),           Code(K::kLineFeed),  Code(K::kHome),     // 08
      Code(K::kRefused),   Code(K::kEnter),         Code(K::kEnd),       Char(15),           // 0C
      Char(16),            Char(17),                Code(K::kInsert),    Char(19),           // 10
      Code(K::kToggleKeyLine), Code(K::kEraseLine), Char(22),            Char(23),           // 14
      Char(24),            Char(25),                Char(26),            Code(K::kEraseLine),  // 18
      Code(K::kRight),     Code(K::kLeft),          Code(K::kRefused),   Code(K::kRefused),  // 1C
  };
  // clang-format on
  return code < 32 ? kControl[code] : Char(code);  // 32 to 255 are characters
}

Key ConsoleKey(Key key) {
  return key.code == KeyCode::kControl ? KeyForCode(key.character) : key;
}

}  // namespace solfara::console
