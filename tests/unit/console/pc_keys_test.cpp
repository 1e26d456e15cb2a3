// What each key of the PC keyboard does in the console, with the modifiers held, and what
// each control code does as the Ctrl key that types it.
#include "console/pc_keys.h"

#include <gtest/gtest.h>

#include "key_helpers.h"

namespace solfara::console {
namespace {

using P = platform::KeyCode;
using testing::Ctl;
using testing::K;
using testing::kAlt;
using testing::kAltCtrl;
using testing::kCtrl;
using testing::kShift;
using testing::kShiftAlt;
using testing::kShiftCtrl;

// A character as pressed, beside the console's own Char.
platform::Key Pressed(std::uint8_t c, platform::Modifiers modifiers = {}) {
  return testing::Ch(c, modifiers);
}

struct KeyCase {
  const char* what;
  platform::Key pressed;
  Key key;
};

const KeyCase kKeys[] = {
    // Characters.
    {"a letter", Pressed('a'), Char('a')},
    {"a capital", Pressed('A'), Char('A')},
    {"a byte from 80h on", Pressed(0xE9), Char(0xE9)},
    {"Shift with a character is the character", Pressed('!', kShift), Char('!')},
    {"Alt+letter rings", Pressed('x', kAlt), Code(KeyCode::kRefused)},
    {"Alt+capital rings", Pressed('X', kAlt), Code(KeyCode::kRefused)},
    {"Alt+Shift+letter rings", Pressed('X', kShiftAlt), Code(KeyCode::kRefused)},
    {"Alt+digit does nothing", Pressed('5', kAlt), Code(KeyCode::kIgnored)},
    {"Alt+blank does nothing", Pressed(' ', kAlt), Code(KeyCode::kIgnored)},
    {"Alt with a byte from 80h on does nothing", Pressed(0xE9, kAlt), Code(KeyCode::kIgnored)},
    {"Ctrl with a character of no control code", Pressed('1', kCtrl), Code(KeyCode::kIgnored)},
    {"Ctrl+Alt with a letter does nothing", Pressed('x', kAltCtrl), Code(KeyCode::kIgnored)},
    {"a character the screen has not rings", K(P::kUntypable), Code(KeyCode::kRefused)},
    {"Alt with one does nothing", K(P::kUntypable, kAlt), Code(KeyCode::kIgnored)},
    // Control codes as typed.
    {"Ctrl+C breaks", Ctl(3), Code(KeyCode::kBreak)},
    {"Ctrl+A is a character", Ctl(1), Char(1)},
    {"Ctrl+J is a line feed", Ctl(10), Code(KeyCode::kLineFeed)},
    {"Ctrl+M is Enter", Ctl(13), Code(KeyCode::kEnter)},
    {"Ctrl+T", Ctl(20), Code(KeyCode::kToggleKeyLine)},
    {"Ctrl+2 rings", Ctl(0), Code(KeyCode::kRefused)},
    {"a control code with Alt does nothing", Ctl(3, kAlt), Code(KeyCode::kIgnored)},
    {"a control code with Shift does nothing", Ctl(1, kShift), Code(KeyCode::kIgnored)},
    // Enter, Backspace, Tab, Esc.
    {"Enter", K(P::kEnter), Code(KeyCode::kEnter)},
    {"Shift+Enter is Enter", K(P::kEnter, kShift), Code(KeyCode::kEnter)},
    {"Ctrl+Enter types LF", K(P::kEnter, kCtrl), Code(KeyCode::kLineFeed)},
    {"Ctrl+Shift+Enter types LF", K(P::kEnter, kShiftCtrl), Code(KeyCode::kLineFeed)},
    {"Alt+Enter does nothing", K(P::kEnter, kAlt), Code(KeyCode::kIgnored)},
    {"Ctrl+Alt+Enter does nothing", K(P::kEnter, kAltCtrl), Code(KeyCode::kIgnored)},
    {"Backspace", K(P::kBackspace), Code(KeyCode::kBackspace)},
    {"Shift+Backspace", K(P::kBackspace, kShift), Code(KeyCode::kBackspace)},
    {"Ctrl+Backspace", K(P::kBackspace, kCtrl), Code(KeyCode::kBackspace)},
    {"Alt+Backspace does nothing", K(P::kBackspace, kAlt), Code(KeyCode::kIgnored)},
    {"Ctrl+Alt+Backspace does nothing", K(P::kBackspace, kAltCtrl), Code(KeyCode::kIgnored)},
    {"Tab", K(P::kTab), Code(KeyCode::kTab)},
    {"Shift+Tab does nothing", K(P::kTab, kShift), Code(KeyCode::kIgnored)},
    {"Ctrl+Tab does nothing", K(P::kTab, kCtrl), Code(KeyCode::kIgnored)},
    {"Alt+Tab does nothing", K(P::kTab, kAlt), Code(KeyCode::kIgnored)},
    {"Esc erases", K(P::kEsc), Code(KeyCode::kEraseLine)},
    {"Shift+Esc erases", K(P::kEsc, kShift), Code(KeyCode::kEraseLine)},
    {"Ctrl+Esc erases", K(P::kEsc, kCtrl), Code(KeyCode::kEraseLine)},
    {"Alt+Esc does nothing", K(P::kEsc, kAlt), Code(KeyCode::kIgnored)},
    // The cursor keys.
    {"Up rings", K(P::kUp), Code(KeyCode::kRefused)},
    {"Down rings", K(P::kDown), Code(KeyCode::kRefused)},
    {"Ctrl+Up rings", K(P::kUp, kCtrl), Code(KeyCode::kRefused)},
    {"Alt+Down rings", K(P::kDown, kAlt), Code(KeyCode::kRefused)},
    {"Left", K(P::kLeft), Code(KeyCode::kLeft)},
    {"Shift+Left is Left", K(P::kLeft, kShift), Code(KeyCode::kLeft)},
    {"Ctrl+Left", K(P::kLeft, kCtrl), Code(KeyCode::kWordLeft)},
    {"Ctrl+Shift+Left", K(P::kLeft, kShiftCtrl), Code(KeyCode::kWordLeft)},
    {"Ctrl+Alt+Left", K(P::kLeft, kAltCtrl), Code(KeyCode::kWordLeft)},
    {"Alt+Left does nothing", K(P::kLeft, kAlt), Code(KeyCode::kIgnored)},
    {"Right", K(P::kRight), Code(KeyCode::kRight)},
    {"Shift+Right is Right", K(P::kRight, kShift), Code(KeyCode::kRight)},
    {"Ctrl+Right", K(P::kRight, kCtrl), Code(KeyCode::kWordRight)},
    {"Alt+Right does nothing", K(P::kRight, kAlt), Code(KeyCode::kIgnored)},
    {"Home", K(P::kHome), Code(KeyCode::kHome)},
    {"Shift+Home is Home", K(P::kHome, kShift), Code(KeyCode::kHome)},
    {"Ctrl+Home rings", K(P::kHome, kCtrl), Code(KeyCode::kRefused)},
    {"Ctrl+Alt+Home rings", K(P::kHome, kAltCtrl), Code(KeyCode::kRefused)},
    {"Alt+Home does nothing", K(P::kHome, kAlt), Code(KeyCode::kIgnored)},
    {"End", K(P::kEnd), Code(KeyCode::kEnd)},
    {"Shift+End is End", K(P::kEnd, kShift), Code(KeyCode::kEnd)},
    {"Ctrl+End deletes to the end", K(P::kEnd, kCtrl), Code(KeyCode::kDeleteToEnd)},
    {"Ctrl+Alt+End deletes to the end", K(P::kEnd, kAltCtrl), Code(KeyCode::kDeleteToEnd)},
    {"Alt+End does nothing", K(P::kEnd, kAlt), Code(KeyCode::kIgnored)},
    {"PgUp does nothing", K(P::kPgUp), Code(KeyCode::kIgnored)},
    {"Ctrl+PgUp does nothing", K(P::kPgUp, kCtrl), Code(KeyCode::kIgnored)},
    {"PgDn does nothing", K(P::kPgDn), Code(KeyCode::kIgnored)},
    {"Shift+PgDn does nothing", K(P::kPgDn, kShift), Code(KeyCode::kIgnored)},
    {"Ctrl+PgDn rings", K(P::kPgDn, kCtrl), Code(KeyCode::kRefused)},
    {"Ctrl+Alt+PgDn rings", K(P::kPgDn, kAltCtrl), Code(KeyCode::kRefused)},
    {"Alt+PgDn does nothing", K(P::kPgDn, kAlt), Code(KeyCode::kIgnored)},
    {"Ins", K(P::kIns), Code(KeyCode::kInsert)},
    {"Shift+Ins does nothing", K(P::kIns, kShift), Code(KeyCode::kIgnored)},
    {"Ctrl+Ins does nothing", K(P::kIns, kCtrl), Code(KeyCode::kIgnored)},
    {"Alt+Ins does nothing", K(P::kIns, kAlt), Code(KeyCode::kIgnored)},
    {"Del", K(P::kDel), Code(KeyCode::kDelete)},
    {"Shift+Del does nothing", K(P::kDel, kShift), Code(KeyCode::kIgnored)},
    {"Ctrl+Del does nothing", K(P::kDel, kCtrl), Code(KeyCode::kIgnored)},
    {"Alt+Del does nothing", K(P::kDel, kAlt), Code(KeyCode::kIgnored)},
    // The function keys.
    {"F1 does nothing", K(P::kF1), Code(KeyCode::kIgnored)},
    {"F12 does nothing", K(P::kF12), Code(KeyCode::kIgnored)},
    {"Shift+F3 rings", K(P::kF3, kShift), Code(KeyCode::kRefused)},
    {"Ctrl+F5 rings", K(P::kF5, kCtrl), Code(KeyCode::kRefused)},
    {"Alt+F10 rings", K(P::kF10, kAlt), Code(KeyCode::kRefused)},
    {"Ctrl+Alt+F12 rings", K(P::kF12, kAltCtrl), Code(KeyCode::kRefused)},
    // What is no key of the table, and what is no key at all.
    {"another key does nothing", K(P::kOther), Code(KeyCode::kIgnored)},
    {"another key with Ctrl and Alt does nothing", K(P::kOther, kAltCtrl), Code(KeyCode::kIgnored)},
    {"the break", K(P::kBreak), Code(KeyCode::kBreak)},
    {"a change of the screen", K(P::kScreenChanged), Code(KeyCode::kScreenChanged)},
};

TEST(PcKeysTest, EachKeyWithTheModifiersHeld) {
  for (const KeyCase& c : kKeys) EXPECT_EQ(ConsoleKey(c.pressed), c.key) << c.what;
}

TEST(PcKeysTest, EveryFunctionKeyDoesNothingAloneAndRingsWithAModifier) {
  for (int number = 1; number <= 12; ++number) {
    const P key = platform::FunctionKey(number);
    EXPECT_EQ(ConsoleKey(K(key)), Code(KeyCode::kIgnored)) << "F" << number;
    for (const platform::Modifiers m : {kShift, kCtrl, kAlt, kAltCtrl}) {
      EXPECT_EQ(ConsoleKey(K(key, m)), Code(KeyCode::kRefused)) << "F" << number;
    }
  }
  EXPECT_EQ(platform::FunctionKey(1), P::kF1);
  EXPECT_EQ(platform::FunctionKey(12), P::kF12);
}

// Shift changes what a key does only when neither Ctrl nor Alt is held with it.
TEST(PcKeysTest, ShiftCountsOnlyWithoutCtrlAndAlt) {
  for (int code = 0; code <= static_cast<int>(P::kScreenChanged); ++code) {
    for (const std::uint8_t c : {'a', '5'}) {
      const platform::Key key{static_cast<P>(code), c, {}};
      for (const platform::Modifiers m : {kCtrl, kAlt, kAltCtrl}) {
        platform::Key shifted = key;
        platform::Key unshifted = key;
        shifted.modifiers = m;
        shifted.modifiers.shift = true;
        unshifted.modifiers = m;
        EXPECT_EQ(ConsoleKey(shifted), ConsoleKey(unshifted)) << code << " " << c;
      }
    }
  }
}

struct CodeCase {
  const char* what;
  std::uint8_t code;
  Key key;
};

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

TEST(ControlKeysTest, EachCodeIsItsCtrlKeyOrACharacter) {
  for (const CodeCase& c : kCodes) EXPECT_EQ(KeyForCode(c.code), c.key) << c.what;
}

TEST(ControlKeysTest, TheKeyboardsControlCodesAreTheirCtrlKeys) {
  for (const CodeCase& c : kCodes) {
    if (c.code >= 32) continue;
    EXPECT_EQ(ConsoleKey(Ctl(c.code)), c.key) << c.what;
  }
}

}  // namespace
}  // namespace solfara::console
