#include "console/pc_keys.h"

#include <gtest/gtest.h>

#include "key_helpers.h"

namespace solfara::console {
namespace {

using testing::Ctl;

// A case for a bare byte, which carries no modifiers. The table serves two tests, so a row with a
// code below 32 must hold for KeyForCode and for ConsoleKey alike.
struct CodeCase {
  const char* what;
  std::uint8_t code;
  Key key;
};

// In ASCII the code of a Ctrl key is its character less 40h: T is 54h, so Ctrl+T is 14h. Several
// codes can share one action, as 15h and 1Bh both erase the line. A control code without an
// editing action is not handled in one way: 01h and 1Ah are entered as characters, while 00h, 07h,
// 0Ch and 1Eh ring. From 20h on the rows expect the byte itself, 7Fh included.
const CodeCase kCodes[] = {
    {"Ctrl+H", 0x08, Code(KeyCode::kBackspace)},
    {"Enter", 0x0D, Code(KeyCode::kEnter)},
    {"Ctrl+J", 0x0A, Code(KeyCode::kLineFeed)},
    {"Tab", 0x09, Code(KeyCode::kTab)},
    {"Ctrl+C breaks", 0x03, Code(KeyCode::kBreak)},
    {"Ctrl+A is a character", 0x01, Char(1)},
    {"Ctrl+Z is a character", 0x1A, Char(26)},
    {"Ctrl+B", 0x02, Code(KeyCode::kWordLeft)},
    {"Ctrl+F", 0x06, Code(KeyCode::kWordRight)},
    {"Ctrl+E", 0x05, Code(KeyCode::kDeleteToEnd)},
    {"Ctrl+K", 0x0B, Code(KeyCode::kHome)},
    {"Ctrl+N", 0x0E, Code(KeyCode::kEnd)},
    {"Ctrl+R", 0x12, Code(KeyCode::kInsert)},
    {"Ctrl+T", 0x14, Code(KeyCode::kToggleKeyLine)},
    {"Ctrl+U", 0x15, Code(KeyCode::kEraseLine)},
    {"Ctrl+[ is Esc", 0x1B, Code(KeyCode::kEraseLine)},
    {"Ctrl+\\", 0x1C, Code(KeyCode::kRight)},
    {"Ctrl+]", 0x1D, Code(KeyCode::kLeft)},
    {"Ctrl+G rings", 0x07, Code(KeyCode::kRefused)},
    {"Ctrl+L rings", 0x0C, Code(KeyCode::kRefused)},
    {"Ctrl+^ rings", 0x1E, Code(KeyCode::kRefused)},
    {"Ctrl+2 rings", 0x00, Code(KeyCode::kRefused)},
    {"a blank", 0x20, Char(' ')},
    {"DEL is a character", 0x7F, Char(0x7F)},
    {"a byte from 80h on", 0xE9, Char(0xE9)},
};

// KeyForCode gets the byte directly, without a platform key around it.
TEST(ControlKeysTest, EachCodeIsItsCtrlKeyOrACharacter) {
  for (const CodeCase& c : kCodes) EXPECT_EQ(KeyForCode(c.code), c.key) << c.what;
}

// Sends the same codes through ConsoleKey as keyboard keys, so the two ways in cannot drift apart:
// 03h has to be the break whether it comes as a byte or as a key.
TEST(ControlKeysTest, TheKeyboardsControlCodesAreTheirCtrlKeys) {
  for (const CodeCase& c : kCodes) {
    // The blank, 7Fh and E9h are characters, not control codes, and have no place in a control
    // key.
    if (c.code >= 32) continue;
    // The key is built without modifiers, because Alt or Shift with a control code does nothing
    // and would hide the code's own action.
    EXPECT_EQ(ConsoleKey(Ctl(c.code)), c.key) << c.what;
  }
}

TEST(ControlKeysTest, OtherKeysKeepWhatTheyDo) {
  EXPECT_EQ(ConsoleKey(testing::C(platform::KeyCode::kLeft)), Code(KeyCode::kLeft));
  EXPECT_EQ(ConsoleKey(testing::C(platform::KeyCode::kFunction)), Code(KeyCode::kIgnored));
  EXPECT_EQ(ConsoleKey(testing::Char(3)), Char(3));  // a character stays one
}

}  // namespace
}  // namespace solfara::console
