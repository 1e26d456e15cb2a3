// Key records as the Windows console documents them for each key (KEY_EVENT_RECORD: the
// virtual-key code, the character, the control-key state), and the key each one is.
#include "platform/win32_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "key_helpers.h"
#include "platform/cp437.h"

namespace solfara::platform {
namespace {

// The console's state bits under short names, to be joined with | in the records below. They
// appear in the input alone: the expected keys carry no modifiers, because what Shift, Ctrl or Alt
// changes is already settled in the key code.
constexpr std::uint32_t kShift = SHIFT_PRESSED;
constexpr std::uint32_t kCtrl = LEFT_CTRL_PRESSED;
// Used in the Ctrl+B and Ctrl+Right rows to check that the right-hand key works like the left one:
// they expect Ctl(2) and kWordRight.
constexpr std::uint32_t kRightCtrl = RIGHT_CTRL_PRESSED;
// Alt without Ctrl types nothing, even when the record has a character: the X key with 'x' is
// kRefused, and the 5 key with '5' is kIgnored.
constexpr std::uint32_t kAlt = LEFT_ALT_PRESSED;
// Contains a Ctrl bit and an Alt bit, yet a record with a character must be taken as typing: the Q
// key with '@' gives Char('@'). With character 0 it is kIgnored. Left Ctrl with Left Alt is
// expected to type in the same way.
constexpr std::uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;  // how Windows sends it
// Tells the separate cursor keys from those on the keypad, a difference the result must not show:
// Left and Del are listed both with the bit and without it, and expect the same key.
constexpr std::uint32_t kGrey = ENHANCED_KEY;
// Num Lock is a state of the keyboard, not a held key, so it must not keep keypad 4 from typing
// its digit.
constexpr std::uint32_t kNumLock = NUMLOCK_ON;

using testing::C;
using testing::Char;
using testing::Ctl;

// A row holds a console record and the decoder's expected answer to it.
struct Case {
  const char* what;
  KeyRecord record;
  // nullopt is for records to pass over, such as releases and modifier keys alone. It differs from
  // kIgnored, which is a real key press that has no effect.
  std::optional<Key> key;
};

// The expected codes name what a key does to the line, so one key can have several: Left is kLeft,
// with Ctrl kWordLeft and with Alt kIgnored. Keys without an action fall into two groups,
// kRefused, which the row names say rings, and kIgnored, which does nothing. Shift has no single
// rule: Shift+Right is still kRight, Shift+Tab is kIgnored and Shift+F3 is kRefused.
const Case kCases[] = {
    // Characters, in code page 437.
    {"letter", {true, 'A', u'a', 0}, Char('a')},
    {"capital", {true, 'A', u'A', kShift}, Char('A')},
    {"blank", {true, VK_SPACE, u' ', 0}, Char(' ')},
    {"digit on the keypad with Num Lock", {true, VK_NUMPAD4, u'4', kNumLock}, Char('4')},
    {"e acute is 82h", {true, 0xDE, u'\u00e9', 0}, Char(0x82)},
    {"pound sign is 9Ch", {true, '3', u'\u00a3', kShift}, Char(0x9C)},
    {"box drawing from the clipboard", {true, 0, u'\u2550', 0}, Char(0xCD)},
    {"no-break space is FFh", {true, 0, u'\u00a0', 0}, Char(0xFF)},
    {"euro sign: not in the code page, rings",
     {true, 'E', u'\u20ac', kAltGr},
     C(KeyCode::kRefused)},
    {"a CJK character rings", {true, 0, u'\u6f22', 0}, C(KeyCode::kRefused)},
    // AltGr (Right Alt, sent with Left Ctrl) and Ctrl+Alt type characters.
    {"AltGr+Q is @ on a German keyboard", {true, 'Q', u'@', kAltGr}, Char('@')},
    {"AltGr+7 is {", {true, '7', u'{', kAltGr}, Char('{')},
    {"AltGr+ss is backslash", {true, VK_OEM_4, u'\\', kAltGr}, Char('\\')},
    {"Ctrl+Alt+Q as AltGr", {true, 'Q', u'@', kCtrl | kAlt}, Char('@')},
    {"AltGr with a key that types nothing", {true, 'W', 0, kAltGr}, C(KeyCode::kIgnored)},
    // Alt alone.
    {"Alt+letter rings", {true, 'X', u'x', kAlt}, C(KeyCode::kRefused)},
    {"Right Alt+letter (no AltGr layout) rings",
     {true, 'X', u'x', RIGHT_ALT_PRESSED},
     C(KeyCode::kRefused)},
    {"Alt+digit does nothing", {true, '5', u'5', kAlt}, C(KeyCode::kIgnored)},
    {"Alt+comma does nothing", {true, VK_OEM_COMMA, u',', kAlt}, C(KeyCode::kIgnored)},
    {"keypad digit of an Alt code", {true, VK_NUMPAD1, 0, kAlt | kNumLock}, std::nullopt},
    {"the Alt code's character on the release of Alt",
     {false, VK_MENU, u'\u00e9', kNumLock},
     Char(0x82)},
    // Control codes as typed, for the console's table.
    {"Ctrl+A", {true, 'A', 1, kCtrl}, Ctl(1)},
    {"Ctrl+B", {true, 'B', 2, kRightCtrl}, Ctl(2)},
    {"Ctrl+J", {true, 'J', 10, kCtrl}, Ctl(10)},
    {"Ctrl+M", {true, 'M', 13, kCtrl}, Ctl(13)},
    {"Ctrl+T", {true, 'T', 20, kCtrl}, Ctl(20)},
    {"Ctrl+[", {true, VK_OEM_4, 27, kCtrl}, Ctl(27)},
    {"Ctrl+\\", {true, VK_OEM_5, 28, kCtrl}, Ctl(28)},
    {"Ctrl+]", {true, VK_OEM_6, 29, kCtrl}, Ctl(29)},
    {"Ctrl+^", {true, '6', 30, kCtrl | kShift}, Ctl(30)},
    {"Ctrl+_", {true, VK_OEM_MINUS, 31, kCtrl | kShift}, Ctl(31)},
    {"Ctrl+2 types the code 0", {true, '2', 0, kCtrl}, Ctl(0)},
    {"Ctrl+Shift+letter", {true, 'A', 1, kCtrl | kShift}, Ctl(1)},
    // The break.
    {"Ctrl+C with processed input off", {true, 'C', 3, kCtrl}, C(KeyCode::kBreak)},
    {"Ctrl+Break", {true, VK_CANCEL, 3, kCtrl | kGrey}, C(KeyCode::kBreak)},
    // Keys named by their virtual-key code, whatever character comes with them.
    {"Enter", {true, VK_RETURN, 13, 0}, C(KeyCode::kEnter)},
    {"keypad Enter", {true, VK_RETURN, 13, kGrey}, C(KeyCode::kEnter)},
    {"Ctrl+Enter types LF", {true, VK_RETURN, 10, kCtrl}, C(KeyCode::kLineFeed)},
    {"Alt+Enter does nothing", {true, VK_RETURN, 13, kAlt}, C(KeyCode::kIgnored)},
    {"Backspace", {true, VK_BACK, 8, 0}, C(KeyCode::kBackspace)},
    {"Ctrl+Backspace types 127", {true, VK_BACK, 127, kCtrl}, C(KeyCode::kBackspace)},
    {"Tab", {true, VK_TAB, 9, 0}, C(KeyCode::kTab)},
    {"Shift+Tab does nothing", {true, VK_TAB, 9, kShift}, C(KeyCode::kIgnored)},
    {"Esc", {true, VK_ESCAPE, 27, 0}, C(KeyCode::kEraseLine)},
    {"Esc with character 0", {true, VK_ESCAPE, 0, 0}, C(KeyCode::kEraseLine)},
    {"Left", {true, VK_LEFT, 0, kGrey}, C(KeyCode::kLeft)},
    {"Left on the keypad without Num Lock", {true, VK_LEFT, 0, 0}, C(KeyCode::kLeft)},
    {"Right", {true, VK_RIGHT, 0, kGrey}, C(KeyCode::kRight)},
    {"Shift+Right is Right", {true, VK_RIGHT, 0, kGrey | kShift}, C(KeyCode::kRight)},
    {"Home", {true, VK_HOME, 0, kGrey}, C(KeyCode::kHome)},
    {"End", {true, VK_END, 0, kGrey}, C(KeyCode::kEnd)},
    {"Ctrl+Left", {true, VK_LEFT, 0, kGrey | kCtrl}, C(KeyCode::kWordLeft)},
    {"Ctrl+Right", {true, VK_RIGHT, 0, kGrey | kRightCtrl}, C(KeyCode::kWordRight)},
    {"Ctrl+End", {true, VK_END, 0, kGrey | kCtrl}, C(KeyCode::kDeleteToEnd)},
    {"Ctrl+Home rings", {true, VK_HOME, 0, kGrey | kCtrl}, C(KeyCode::kRefused)},
    {"Alt+Left does nothing", {true, VK_LEFT, 0, kGrey | kAlt}, C(KeyCode::kIgnored)},
    {"Ins", {true, VK_INSERT, 0, kGrey}, C(KeyCode::kInsert)},
    {"Del", {true, VK_DELETE, 0, kGrey}, C(KeyCode::kDelete)},
    {"Del on the keypad without Num Lock", {true, VK_DELETE, 0, 0}, C(KeyCode::kDelete)},
    {"Shift+Del does nothing", {true, VK_DELETE, 0, kGrey | kShift}, C(KeyCode::kIgnored)},
    {"Up rings", {true, VK_UP, 0, kGrey}, C(KeyCode::kRefused)},
    {"Down rings", {true, VK_DOWN, 0, kGrey}, C(KeyCode::kRefused)},
    {"PgUp does nothing", {true, VK_PRIOR, 0, kGrey}, C(KeyCode::kIgnored)},
    {"PgDn does nothing", {true, VK_NEXT, 0, kGrey}, C(KeyCode::kIgnored)},
    {"Ctrl+PgDn rings", {true, VK_NEXT, 0, kGrey | kCtrl}, C(KeyCode::kRefused)},
    {"F1", {true, VK_F1, 0, 0}, C(KeyCode::kFunction)},
    {"F12", {true, VK_F12, 0, 0}, C(KeyCode::kFunction)},
    {"Shift+F3 rings", {true, VK_F3, 0, kShift}, C(KeyCode::kRefused)},
    {"Ctrl+F5 rings", {true, VK_F5, 0, kCtrl}, C(KeyCode::kRefused)},
    {"Alt+F10 rings", {true, VK_F10, 0, kAlt}, C(KeyCode::kRefused)},
    {"Pause does nothing", {true, VK_PAUSE, 0, 0}, C(KeyCode::kIgnored)},
    {"the menu key does nothing", {true, VK_APPS, 0, kGrey}, C(KeyCode::kIgnored)},
    // Records that are no key press.
    {"release of a letter", {false, 'A', u'a', 0}, std::nullopt},
    {"release of Enter", {false, VK_RETURN, 13, 0}, std::nullopt},
    {"release of Alt with no character", {false, VK_MENU, 0, 0}, std::nullopt},
    {"Shift alone", {true, VK_SHIFT, 0, kShift}, std::nullopt},
    {"Ctrl alone", {true, VK_CONTROL, 0, kCtrl}, std::nullopt},
    {"Alt alone", {true, VK_MENU, 0, kAlt}, std::nullopt},
    {"Windows key", {true, VK_LWIN, 0, kGrey}, std::nullopt},
    {"Caps Lock", {true, VK_CAPITAL, 0, CAPSLOCK_ON}, std::nullopt},
};

// The virtual-key code has to be looked at before the character, since rows share characters: 10
// is kLineFeed with VK_RETURN but Ctl(10) with the J key. Ctrl+C is an exception among the control
// letters: its code 3 gives kBreak, like Ctrl+Break, and not Ctl(3).
TEST(DecodeKeyRecordTest, EachKeyAsTheConsoleSendsIt) {
  for (const Case& c : kCases) {
    // Comparing whole optionals covers the rows that expect no key without a separate branch, and
    // the row's text in the message tells which record failed.
    EXPECT_EQ(DecodeKeyRecord(c.record), c.key) << c.what;
  }
}

// Checks that the decoder's conversion to bytes is the exact inverse of Cp437Character, from the
// blank up to FFh. Two characters mapped to one byte, or one taken as unknown and refused, would
// fail here.
TEST(DecodeKeyRecordTest, EveryCharacterOfTheCodePageIsTypedAsItsByte) {
  // Codes below 20h are left out because a record carries them as control codes. The int counter
  // can reach 100h and end the loop, which an 8-bit one could not.
  for (int byte = 0x20; byte < 0x100; ++byte) {
    const char16_t character = Cp437Character(static_cast<unsigned char>(byte));
    // A press with no virtual-key code and nothing held, as the table has for characters from the
    // clipboard, so nothing but the character can determine the result.
    const KeyRecord record{true, 0, character, 0};
    EXPECT_EQ(DecodeKeyRecord(record), Char(static_cast<std::uint8_t>(byte))) << byte;
  }
}

}  // namespace
}  // namespace solfara::platform
