#include "console/pc_keys.h"

namespace solfara::console {

namespace {

using K = EditCode;
using P = platform::KeyCode;

// What a key does alone, with Shift, with Ctrl, with Alt, and with Ctrl and Alt together;
// Shift counts only without Ctrl and Alt. kCharacter is the character typed, and for a
// control code the Ctrl key that types it (KeyForCode). F1's row is every function key's,
// and a letter has a row of its own, for Alt with it rings.
struct Row {
  P key;
  K alone;
  K shift;
  K ctrl;
  K alt;
  K ctrl_alt;
};

// clang-format off
constexpr Row kLetter =  // a character from A to Z or a to z
    {P::kCharacter,  K::kCharacter, K::kCharacter, K::kIgnored,     K::kRefused, K::kIgnored};
constexpr Row kOtherKey =
    {P::kOther,      K::kIgnored,   K::kIgnored,   K::kIgnored,     K::kIgnored, K::kIgnored};
constexpr Row kTable[] = {
    // key           alone          Shift          Ctrl             Alt          Ctrl+Alt
    {P::kCharacter,  K::kCharacter, K::kCharacter, K::kIgnored,     K::kIgnored, K::kIgnored},
    {P::kControl,    K::kCharacter, K::kIgnored,   K::kIgnored,     K::kIgnored, K::kIgnored},
    {P::kEnter,      K::kEnter,     K::kEnter,     K::kLineFeed,    K::kIgnored, K::kIgnored},
    {P::kBackspace,  K::kBackspace, K::kBackspace, K::kBackspace,   K::kIgnored, K::kIgnored},
    {P::kTab,        K::kTab,       K::kIgnored,   K::kIgnored,     K::kIgnored, K::kIgnored},
    {P::kEsc,        K::kEraseLine, K::kEraseLine, K::kEraseLine,   K::kIgnored, K::kIgnored},
    {P::kUp,         K::kRefused,   K::kRefused,   K::kRefused,     K::kRefused, K::kRefused},
    {P::kDown,       K::kRefused,   K::kRefused,   K::kRefused,     K::kRefused, K::kRefused},
    {P::kLeft,       K::kLeft,      K::kLeft,      K::kWordLeft,    K::kIgnored, K::kWordLeft},
    {P::kRight,      K::kRight,     K::kRight,     K::kWordRight,   K::kIgnored, K::kWordRight},
    {P::kHome,       K::kHome,      K::kHome,      K::kRefused,     K::kIgnored, K::kRefused},
    {P::kEnd,        K::kEnd,       K::kEnd,       K::kDeleteToEnd, K::kIgnored, K::kDeleteToEnd},
    {P::kPgUp,       K::kIgnored,   K::kIgnored,   K::kIgnored,     K::kIgnored, K::kIgnored},
    {P::kPgDn,       K::kIgnored,   K::kIgnored,   K::kRefused,     K::kIgnored, K::kRefused},
    {P::kIns,        K::kInsert,    K::kIgnored,   K::kIgnored,     K::kIgnored, K::kIgnored},
    {P::kDel,        K::kDelete,    K::kIgnored,   K::kIgnored,     K::kIgnored, K::kIgnored},
    {P::kF1,         K::kIgnored,   K::kRefused,   K::kRefused,     K::kRefused, K::kRefused},  // to F12
    {P::kUntypable,  K::kRefused,   K::kRefused,   K::kIgnored,     K::kIgnored, K::kIgnored},
    kOtherKey,
    {P::kBreak,      K::kBreak,     K::kBreak,     K::kBreak,       K::kBreak,   K::kBreak},
    {P::kScreenChanged, K::kScreenChanged, K::kScreenChanged, K::kScreenChanged,
                        K::kScreenChanged, K::kScreenChanged},
};
// clang-format on

constexpr bool EveryKeyHasARow() {
  for (int code = 0; code <= static_cast<int>(P::kScreenChanged); ++code) {
    const auto key = static_cast<P>(code);
    bool found = key > P::kF1 && key <= P::kF12;  // F1's row
    for (const Row& row : kTable) found = found || row.key == key;
    if (!found) return false;
  }
  return true;
}
static_assert(EveryKeyHasARow());

bool IsLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

const Row& RowOf(const platform::Key& key) {
  if (key.code == P::kCharacter && IsLetter(key.character)) return kLetter;
  const P code = key.code >= P::kF1 && key.code <= P::kF12 ? P::kF1 : key.code;
  for (const Row& row : kTable) {
    if (row.key == code) return row;
  }
  return kOtherKey;
}

K CellOf(const Row& row, platform::Modifiers m) {
  if (m.ctrl && m.alt) return row.ctrl_alt;
  if (m.ctrl) return row.ctrl;
  if (m.alt) return row.alt;
  return m.shift ? row.shift : row.alone;
}

}  // namespace

EditKey KeyForCode(std::uint8_t code) {
  // The control codes as the Ctrl keys that type them, four a row, labelled with the first.
  // clang-format off
  static constexpr EditKey kControl[32] = {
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

EditKey ConsoleKey(platform::Key key) {
  const K meaning = CellOf(RowOf(key), key.modifiers);
  if (meaning != K::kCharacter) return Code(meaning);
  return key.code == P::kControl ? KeyForCode(key.character) : Char(key.character);
}

}  // namespace solfara::console
