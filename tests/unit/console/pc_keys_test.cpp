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
  EditKey key;
};

const KeyCase kKeys[] = {
    // Characters.
    {"a letter", Pressed('a'), Char('a')},
    {"a capital", Pressed('A'), Char('A')},
    {"a byte from 80h on", Pressed(0xE9), Char(0xE9)},
    {"Shift with a character is the character", Pressed('!', kShift), Char('!')},
    {"Alt+letter rings", Pressed('x', kAlt), Code(EditCode::kRefused)},
    {"Alt+capital rings", Pressed('X', kAlt), Code(EditCode::kRefused)},
    {"Alt+Shift+letter rings", Pressed('X', kShiftAlt), Code(EditCode::kRefused)},
    {"Alt+digit does nothing", Pressed('5', kAlt), Code(EditCode::kIgnored)},
    {"Alt+blank does nothing", Pressed(' ', kAlt), Code(EditCode::kIgnored)},
    {"Alt with a byte from 80h on does nothing", Pressed(0xE9, kAlt), Code(EditCode::kIgnored)},
    {"Ctrl with a character of no control code", Pressed('1', kCtrl), Code(EditCode::kIgnored)},
    {"Ctrl+Alt with a letter does nothing", Pressed('x', kAltCtrl), Code(EditCode::kIgnored)},
    {"a character the screen has not rings", K(P::kUntypable), Code(EditCode::kRefused)},
    {"Alt with one does nothing", K(P::kUntypable, kAlt), Code(EditCode::kIgnored)},
    // Control codes as typed.
    {"Ctrl+C breaks", Ctl(3), Code(EditCode::kBreak)},
    {"Ctrl+A is a character", Ctl(1), Char(1)},
    {"Ctrl+J is a line feed", Ctl(10), Code(EditCode::kLineFeed)},
    {"Ctrl+M is Enter", Ctl(13), Code(EditCode::kEnter)},
    {"Ctrl+T", Ctl(20), Code(EditCode::kToggleKeyLine)},
    {"Ctrl+2 rings", Ctl(0), Code(EditCode::kRefused)},
    {"a control code with Alt does nothing", Ctl(3, kAlt), Code(EditCode::kIgnored)},
    {"a control code with Shift does nothing", Ctl(1, kShift), Code(EditCode::kIgnored)},
    // Enter, Backspace, Tab, Esc.
    {"Enter", K(P::kEnter), Code(EditCode::kEnter)},
    {"Shift+Enter is Enter", K(P::kEnter, kShift), Code(EditCode::kEnter)},
    {"Ctrl+Enter types LF", K(P::kEnter, kCtrl), Code(EditCode::kLineFeed)},
    {"Ctrl+Shift+Enter types LF", K(P::kEnter, kShiftCtrl), Code(EditCode::kLineFeed)},
    {"Alt+Enter does nothing", K(P::kEnter, kAlt), Code(EditCode::kIgnored)},
    {"Ctrl+Alt+Enter does nothing", K(P::kEnter, kAltCtrl), Code(EditCode::kIgnored)},
    {"Backspace", K(P::kBackspace), Code(EditCode::kBackspace)},
    {"Shift+Backspace", K(P::kBackspace, kShift), Code(EditCode::kBackspace)},
    {"Ctrl+Backspace", K(P::kBackspace, kCtrl), Code(EditCode::kBackspace)},
    {"Alt+Backspace does nothing", K(P::kBackspace, kAlt), Code(EditCode::kIgnored)},
    {"Ctrl+Alt+Backspace does nothing", K(P::kBackspace, kAltCtrl), Code(EditCode::kIgnored)},
    {"Tab", K(P::kTab), Code(EditCode::kTab)},
    {"Shift+Tab does nothing", K(P::kTab, kShift), Code(EditCode::kIgnored)},
    {"Ctrl+Tab does nothing", K(P::kTab, kCtrl), Code(EditCode::kIgnored)},
    {"Alt+Tab does nothing", K(P::kTab, kAlt), Code(EditCode::kIgnored)},
    {"Esc erases", K(P::kEsc), Code(EditCode::kEraseLine)},
    {"Shift+Esc erases", K(P::kEsc, kShift), Code(EditCode::kEraseLine)},
    {"Ctrl+Esc erases", K(P::kEsc, kCtrl), Code(EditCode::kEraseLine)},
    {"Alt+Esc does nothing", K(P::kEsc, kAlt), Code(EditCode::kIgnored)},
    // The cursor keys.
    {"Up rings", K(P::kUp), Code(EditCode::kRefused)},
    {"Down rings", K(P::kDown), Code(EditCode::kRefused)},
    {"Ctrl+Up rings", K(P::kUp, kCtrl), Code(EditCode::kRefused)},
    {"Alt+Down rings", K(P::kDown, kAlt), Code(EditCode::kRefused)},
    {"Left", K(P::kLeft), Code(EditCode::kLeft)},
    {"Shift+Left is Left", K(P::kLeft, kShift), Code(EditCode::kLeft)},
    {"Ctrl+Left", K(P::kLeft, kCtrl), Code(EditCode::kWordLeft)},
    {"Ctrl+Shift+Left", K(P::kLeft, kShiftCtrl), Code(EditCode::kWordLeft)},
    {"Ctrl+Alt+Left", K(P::kLeft, kAltCtrl), Code(EditCode::kWordLeft)},
    {"Alt+Left does nothing", K(P::kLeft, kAlt), Code(EditCode::kIgnored)},
    {"Right", K(P::kRight), Code(EditCode::kRight)},
    {"Shift+Right is Right", K(P::kRight, kShift), Code(EditCode::kRight)},
    {"Ctrl+Right", K(P::kRight, kCtrl), Code(EditCode::kWordRight)},
    {"Alt+Right does nothing", K(P::kRight, kAlt), Code(EditCode::kIgnored)},
    {"Home", K(P::kHome), Code(EditCode::kHome)},
    {"Shift+Home is Home", K(P::kHome, kShift), Code(EditCode::kHome)},
    {"Ctrl+Home rings", K(P::kHome, kCtrl), Code(EditCode::kRefused)},
    {"Ctrl+Alt+Home rings", K(P::kHome, kAltCtrl), Code(EditCode::kRefused)},
    {"Alt+Home does nothing", K(P::kHome, kAlt), Code(EditCode::kIgnored)},
    {"End", K(P::kEnd), Code(EditCode::kEnd)},
    {"Shift+End is End", K(P::kEnd, kShift), Code(EditCode::kEnd)},
    {"Ctrl+End deletes to the end", K(P::kEnd, kCtrl), Code(EditCode::kDeleteToEnd)},
    {"Ctrl+Alt+End deletes to the end", K(P::kEnd, kAltCtrl), Code(EditCode::kDeleteToEnd)},
    {"Alt+End does nothing", K(P::kEnd, kAlt), Code(EditCode::kIgnored)},
    {"PgUp does nothing", K(P::kPgUp), Code(EditCode::kIgnored)},
    {"Ctrl+PgUp does nothing", K(P::kPgUp, kCtrl), Code(EditCode::kIgnored)},
    {"PgDn does nothing", K(P::kPgDn), Code(EditCode::kIgnored)},
    {"Shift+PgDn does nothing", K(P::kPgDn, kShift), Code(EditCode::kIgnored)},
    {"Ctrl+PgDn rings", K(P::kPgDn, kCtrl), Code(EditCode::kRefused)},
    {"Ctrl+Alt+PgDn rings", K(P::kPgDn, kAltCtrl), Code(EditCode::kRefused)},
    {"Alt+PgDn does nothing", K(P::kPgDn, kAlt), Code(EditCode::kIgnored)},
    {"Ins", K(P::kIns), Code(EditCode::kInsert)},
    {"Shift+Ins does nothing", K(P::kIns, kShift), Code(EditCode::kIgnored)},
    {"Ctrl+Ins does nothing", K(P::kIns, kCtrl), Code(EditCode::kIgnored)},
    {"Alt+Ins does nothing", K(P::kIns, kAlt), Code(EditCode::kIgnored)},
    {"Del", K(P::kDel), Code(EditCode::kDelete)},
    {"Shift+Del does nothing", K(P::kDel, kShift), Code(EditCode::kIgnored)},
    {"Ctrl+Del does nothing", K(P::kDel, kCtrl), Code(EditCode::kIgnored)},
    {"Alt+Del does nothing", K(P::kDel, kAlt), Code(EditCode::kIgnored)},
    // The function keys.
    {"F1 does nothing", K(P::kF1), Code(EditCode::kIgnored)},
    {"F12 does nothing", K(P::kF12), Code(EditCode::kIgnored)},
    {"Shift+F3 rings", K(P::kF3, kShift), Code(EditCode::kRefused)},
    {"Ctrl+F5 rings", K(P::kF5, kCtrl), Code(EditCode::kRefused)},
    {"Alt+F10 rings", K(P::kF10, kAlt), Code(EditCode::kRefused)},
    {"Ctrl+Alt+F12 rings", K(P::kF12, kAltCtrl), Code(EditCode::kRefused)},
    // What is no key of the table, and what is no key at all.
    {"another key does nothing", K(P::kOther), Code(EditCode::kIgnored)},
    {"another key with Ctrl and Alt does nothing", K(P::kOther, kAltCtrl),
     Code(EditCode::kIgnored)},
    {"the break", K(P::kBreak), Code(EditCode::kBreak)},
    {"a change of the screen", K(P::kScreenChanged), Code(EditCode::kScreenChanged)},
};

TEST(PcKeysTest, EachKeyWithTheModifiersHeld) {
  for (const KeyCase& c : kKeys) EXPECT_EQ(ConsoleKey(c.pressed), c.key) << c.what;
}

TEST(PcKeysTest, EveryFunctionKeyDoesNothingAloneAndRingsWithAModifier) {
  for (int number = 1; number <= 12; ++number) {
    const P key = platform::FunctionKey(number);
    EXPECT_EQ(ConsoleKey(K(key)), Code(EditCode::kIgnored)) << "F" << number;
    for (const platform::Modifiers m : {kShift, kCtrl, kAlt, kAltCtrl}) {
      EXPECT_EQ(ConsoleKey(K(key, m)), Code(EditCode::kRefused)) << "F" << number;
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
  EditKey key;
};

const CodeCase kCodes[] = {
    {"Ctrl+H", 0x08, Code(EditCode::kBackspace)},
    {"Enter", 0x0D, Code(EditCode::kEnter)},
    {"Ctrl+J", 0x0A, Code(EditCode::kLineFeed)},
    {"Tab", 0x09, Code(EditCode::kTab)},
    {"Ctrl+C breaks", 0x03, Code(EditCode::kBreak)},
    {"Ctrl+A is a character", 0x01, Char(1)},
    {"Ctrl+Z is a character", 0x1A, Char(26)},
    {"Ctrl+B", 0x02, Code(EditCode::kWordLeft)},
    {"Ctrl+F", 0x06, Code(EditCode::kWordRight)},
    {"Ctrl+E", 0x05, Code(EditCode::kDeleteToEnd)},
    {"Ctrl+K", 0x0B, Code(EditCode::kHome)},
    {"Ctrl+N", 0x0E, Code(EditCode::kEnd)},
    {"Ctrl+R", 0x12, Code(EditCode::kInsert)},
    {"Ctrl+T", 0x14, Code(EditCode::kToggleKeyLine)},
    {"Ctrl+U", 0x15, Code(EditCode::kEraseLine)},
    {"Ctrl+[ is Esc", 0x1B, Code(EditCode::kEraseLine)},
    {"Ctrl+\\", 0x1C, Code(EditCode::kRight)},
    {"Ctrl+]", 0x1D, Code(EditCode::kLeft)},
    {"Ctrl+G rings", 0x07, Code(EditCode::kRefused)},
    {"Ctrl+L rings", 0x0C, Code(EditCode::kRefused)},
    {"Ctrl+^ rings", 0x1E, Code(EditCode::kRefused)},
    {"Ctrl+2 rings", 0x00, Code(EditCode::kRefused)},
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
