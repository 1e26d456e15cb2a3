#include "console/pc_keys.h"

namespace solfara::console {

namespace {

using K = KeyCode;
using P = platform::KeyCode;

}  // namespace

Key KeyForCode(std::uint8_t code) {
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

Key ConsoleKey(platform::Key key) {
  switch (key.code) {
    case P::kCharacter:
      return Char(key.character);
    case P::kControl:
      return KeyForCode(key.character);
    case P::kEnter:
      return Code(K::kEnter);
    case P::kBackspace:
      return Code(K::kBackspace);
    case P::kDelete:
      return Code(K::kDelete);
    case P::kLeft:
      return Code(K::kLeft);
    case P::kRight:
      return Code(K::kRight);
    case P::kHome:
      return Code(K::kHome);
    case P::kEnd:
      return Code(K::kEnd);
    case P::kWordLeft:
      return Code(K::kWordLeft);
    case P::kWordRight:
      return Code(K::kWordRight);
    case P::kDeleteToEnd:
      return Code(K::kDeleteToEnd);
    case P::kEraseLine:
      return Code(K::kEraseLine);
    case P::kInsert:
      return Code(K::kInsert);
    case P::kTab:
      return Code(K::kTab);
    case P::kLineFeed:
      return Code(K::kLineFeed);
    case P::kToggleKeyLine:
      return Code(K::kToggleKeyLine);
    case P::kBreak:
      return Code(K::kBreak);
    case P::kRefused:
      return Code(K::kRefused);
    case P::kScreenChanged:
      return Code(K::kScreenChanged);
    case P::kFunction:
    case P::kIgnored:
    case P::kCursorReport:
      return Code(K::kIgnored);
  }
  return Code(K::kIgnored);
}

}  // namespace solfara::console
