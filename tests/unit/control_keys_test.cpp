/*
 * One table pairs control codes and plain bytes with the key each must become, and both tests walk
 * it. The first checks KeyForCode against the table; the second only demands that ConsoleKey agree
 * with KeyForCode, so it leans on the first for the right answers.
 */
#include "console/control_keys.h"

#include <gtest/gtest.h>

#include "key_helpers.h"

namespace solfara::console {
namespace {

using platform::Key;
using platform::KeyCode;

using testing::C;
using testing::Char;

struct Case {
  const char* what;
  std::uint8_t code;
  Key key;
};

// A new row is picked up by both tests. Codes without an editing key are not all alike: 0x01 and
// 0x1A stay characters, while 0x00, 0x07, 0x0C and 0x1E must give kRefused.
const Case kCases[] = {
    {"Ctrl+H", 0x08, C(KeyCode::kBackspace)},     {"Enter", 0x0D, C(KeyCode::kEnter)},
    {"Ctrl+J", 0x0A, C(KeyCode::kLineFeed)},      {"Tab", 0x09, C(KeyCode::kTab)},
    {"Ctrl+C breaks", 0x03, C(KeyCode::kBreak)},  {"Ctrl+A is a character", 0x01, Char(1)},
    {"Ctrl+Z is a character", 0x1A, Char(26)},    {"Ctrl+B", 0x02, C(KeyCode::kWordLeft)},
    {"Ctrl+F", 0x06, C(KeyCode::kWordRight)},     {"Ctrl+E", 0x05, C(KeyCode::kDeleteToEnd)},
    {"Ctrl+K", 0x0B, C(KeyCode::kHome)},          {"Ctrl+N", 0x0E, C(KeyCode::kEnd)},
    {"Ctrl+R", 0x12, C(KeyCode::kInsert)},        {"Ctrl+T", 0x14, C(KeyCode::kToggleKeyLine)},
    {"Ctrl+U", 0x15, C(KeyCode::kEraseLine)},     {"Ctrl+\\", 0x1C, C(KeyCode::kRight)},
    {"Ctrl+]", 0x1D, C(KeyCode::kLeft)},          {"Ctrl+G rings", 0x07, C(KeyCode::kRefused)},
    {"Ctrl+L rings", 0x0C, C(KeyCode::kRefused)}, {"Ctrl+^ rings", 0x1E, C(KeyCode::kRefused)},
    {"Ctrl+2 rings", 0x00, C(KeyCode::kRefused)}, {"a blank", 0x20, Char(' ')},
    {"a byte from 80h on", 0xE9, Char(0xE9)},
};

TEST(ControlKeysTest, EachCodeIsItsCtrlKeyOrACharacter) {
  for (const Case& c : kCases) EXPECT_EQ(KeyForCode(c.code), c.key) << c.what;
}

TEST(ControlKeysTest, TheKeyboardsControlCodesAreMappedAndOtherKeysKept) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ConsoleKey(Key{KeyCode::kControl, c.code}), KeyForCode(c.code)) << c.what;
  }
  EXPECT_EQ(ConsoleKey(C(KeyCode::kLeft)), C(KeyCode::kLeft));
  // Under kControl the number 3 is kBreak; here the key's kind decides, not its value.
  EXPECT_EQ(ConsoleKey(Char(3)), Char(3));  // a character stays one
}

}  // namespace
}  // namespace solfara::console
