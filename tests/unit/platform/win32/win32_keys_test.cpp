// Key records as the Windows console documents them for each key (KEY_EVENT_RECORD: the
// virtual-key code, the character, the control-key state), and the key each one is.
#include "platform/win32/win32_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "key_helpers.h"
#include "platform/cp437.h"

namespace solfara::platform {
namespace {

constexpr std::uint32_t kShift = SHIFT_PRESSED;
constexpr std::uint32_t kCtrl = LEFT_CTRL_PRESSED;
constexpr std::uint32_t kRightCtrl = RIGHT_CTRL_PRESSED;
constexpr std::uint32_t kAlt = LEFT_ALT_PRESSED;
constexpr std::uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;  // how Windows sends it
constexpr std::uint32_t kGrey = ENHANCED_KEY;
constexpr std::uint32_t kNumLock = NUMLOCK_ON;

using testing::Ch;
using testing::Ctl;
using testing::K;
using testing::kAltCtrl;

struct Case {
  const char* what;
  KeyRecord record;
  std::optional<Key> key;
};

// Each record and the key it reports as pressed, with its modifiers. A character comes
// alone: Shift, Ctrl and AltGr went into typing it.
const Case kCases[] = {
    // Characters, in code page 437.
    {"letter", {true, 'A', u'a', 0}, Ch('a')},
    {"capital", {true, 'A', u'A', kShift}, Ch('A')},
    {"blank", {true, VK_SPACE, u' ', 0}, Ch(' ')},
    {"digit on the keypad with Num Lock", {true, VK_NUMPAD4, u'4', kNumLock}, Ch('4')},
    {"e acute is 82h", {true, 0xDE, u'\u00e9', 0}, Ch(0x82)},
    {"pound sign is 9Ch", {true, '3', u'\u00a3', kShift}, Ch(0x9C)},
    {"box drawing from the clipboard", {true, 0, u'\u2550', 0}, Ch(0xCD)},
    {"no-break space is FFh", {true, 0, u'\u00a0', 0}, Ch(0xFF)},
    {"euro sign: not in the code page", {true, 'E', u'\u20ac', kAltGr}, K(KeyCode::kUntypable)},
    {"a CJK character: not in the code page", {true, 0, u'\u6f22', 0}, K(KeyCode::kUntypable)},
    // AltGr (Right Alt, sent with Left Ctrl) and Ctrl+Alt type characters.
    {"AltGr+Q is @ on a German keyboard", {true, 'Q', u'@', kAltGr}, Ch('@')},
    {"AltGr+7 is {", {true, '7', u'{', kAltGr}, Ch('{')},
    {"AltGr+ss is backslash", {true, VK_OEM_4, u'\\', kAltGr}, Ch('\\')},
    {"Ctrl+Alt+Q as AltGr", {true, 'Q', u'@', kCtrl | kAlt}, Ch('@')},
    {"AltGr with a key that types nothing", {true, 'W', 0, kAltGr}, K(KeyCode::kOther, kAltCtrl)},
    // Alt alone types no character: the key comes with Alt.
    {"Alt+letter", {true, 'X', u'x', kAlt}, Ch('x', testing::kAlt)},
    {"Alt+Shift+letter is the capital", {true, 'X', u'X', kAlt | kShift}, Ch('X', testing::kAlt)},
    {"Alt+letter is the letter of its key, whatever the character",
     {true, 'X', u'\u0447', kAlt},
     Ch('x', testing::kAlt)},
    {"Right Alt+letter (no AltGr layout)",
     {true, 'X', u'x', RIGHT_ALT_PRESSED},
     Ch('x', testing::kAlt)},
    {"Alt+digit", {true, '5', u'5', kAlt}, K(KeyCode::kOther, testing::kAlt)},
    {"Alt+comma", {true, VK_OEM_COMMA, u',', kAlt}, K(KeyCode::kOther, testing::kAlt)},
    {"Alt with a letter of a key that is no letter key",
     {true, VK_PACKET, u'a', kAlt},
     K(KeyCode::kOther, testing::kAlt)},
    {"Alt with a key of no character",
     {true, VK_PAUSE, 0, kAlt},
     K(KeyCode::kOther, testing::kAlt)},
    {"keypad digit of an Alt code", {true, VK_NUMPAD1, 0, kAlt | kNumLock}, std::nullopt},
    {"the Alt code's character on the release of Alt",
     {false, VK_MENU, u'\u00e9', kNumLock},
     Ch(0x82)},
    // Control codes as typed, for the console's table.
    {"Ctrl+A", {true, 'A', 1, kCtrl}, Ctl(1)},
    {"Ctrl+B", {true, 'B', 2, kRightCtrl}, Ctl(2)},
    {"Ctrl+C with processed input off", {true, 'C', 3, kCtrl}, Ctl(3)},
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
    {"Ctrl+digit types nothing", {true, '1', 0, kCtrl}, K(KeyCode::kOther, testing::kCtrl)},
    // The break the console knows without a key.
    {"Ctrl+Break", {true, VK_CANCEL, 3, kCtrl | kGrey}, K(KeyCode::kBreak)},
    // Keys named by their virtual-key code, whatever character comes with them.
    {"Enter", {true, VK_RETURN, 13, 0}, K(KeyCode::kEnter)},
    {"keypad Enter", {true, VK_RETURN, 13, kGrey}, K(KeyCode::kEnter)},
    {"Ctrl+Enter", {true, VK_RETURN, 10, kCtrl}, K(KeyCode::kEnter, testing::kCtrl)},
    {"Alt+Enter", {true, VK_RETURN, 13, kAlt}, K(KeyCode::kEnter, testing::kAlt)},
    {"Backspace", {true, VK_BACK, 8, 0}, K(KeyCode::kBackspace)},
    {"Ctrl+Backspace", {true, VK_BACK, 127, kCtrl}, K(KeyCode::kBackspace, testing::kCtrl)},
    {"Tab", {true, VK_TAB, 9, 0}, K(KeyCode::kTab)},
    {"Shift+Tab", {true, VK_TAB, 9, kShift}, K(KeyCode::kTab, testing::kShift)},
    {"Esc", {true, VK_ESCAPE, 27, 0}, K(KeyCode::kEsc)},
    {"Esc with character 0", {true, VK_ESCAPE, 0, 0}, K(KeyCode::kEsc)},
    {"Left", {true, VK_LEFT, 0, kGrey}, K(KeyCode::kLeft)},
    {"Left on the keypad without Num Lock", {true, VK_LEFT, 0, 0}, K(KeyCode::kLeft)},
    {"Right", {true, VK_RIGHT, 0, kGrey}, K(KeyCode::kRight)},
    {"Shift+Right", {true, VK_RIGHT, 0, kGrey | kShift}, K(KeyCode::kRight, testing::kShift)},
    {"Home", {true, VK_HOME, 0, kGrey}, K(KeyCode::kHome)},
    {"End", {true, VK_END, 0, kGrey}, K(KeyCode::kEnd)},
    {"Ctrl+Left", {true, VK_LEFT, 0, kGrey | kCtrl}, K(KeyCode::kLeft, testing::kCtrl)},
    {"Ctrl+Right", {true, VK_RIGHT, 0, kGrey | kRightCtrl}, K(KeyCode::kRight, testing::kCtrl)},
    {"Ctrl+End", {true, VK_END, 0, kGrey | kCtrl}, K(KeyCode::kEnd, testing::kCtrl)},
    {"Ctrl+Home", {true, VK_HOME, 0, kGrey | kCtrl}, K(KeyCode::kHome, testing::kCtrl)},
    {"Alt+Left", {true, VK_LEFT, 0, kGrey | kAlt}, K(KeyCode::kLeft, testing::kAlt)},
    {"Ctrl+Alt+Left", {true, VK_LEFT, 0, kGrey | kCtrl | kAlt}, K(KeyCode::kLeft, kAltCtrl)},
    {"Ins", {true, VK_INSERT, 0, kGrey}, K(KeyCode::kIns)},
    {"Del", {true, VK_DELETE, 0, kGrey}, K(KeyCode::kDel)},
    {"Del on the keypad without Num Lock", {true, VK_DELETE, 0, 0}, K(KeyCode::kDel)},
    {"Shift+Del", {true, VK_DELETE, 0, kGrey | kShift}, K(KeyCode::kDel, testing::kShift)},
    {"Up", {true, VK_UP, 0, kGrey}, K(KeyCode::kUp)},
    {"Down", {true, VK_DOWN, 0, kGrey}, K(KeyCode::kDown)},
    {"PgUp", {true, VK_PRIOR, 0, kGrey}, K(KeyCode::kPgUp)},
    {"PgDn", {true, VK_NEXT, 0, kGrey}, K(KeyCode::kPgDn)},
    {"Ctrl+PgDn", {true, VK_NEXT, 0, kGrey | kCtrl}, K(KeyCode::kPgDn, testing::kCtrl)},
    {"F1", {true, VK_F1, 0, 0}, K(KeyCode::kF1)},
    {"F7", {true, VK_F7, 0, 0}, K(KeyCode::kF7)},
    {"F12", {true, VK_F12, 0, 0}, K(KeyCode::kF12)},
    {"Shift+F3", {true, VK_F3, 0, kShift}, K(KeyCode::kF3, testing::kShift)},
    {"Ctrl+F5", {true, VK_F5, 0, kCtrl}, K(KeyCode::kF5, testing::kCtrl)},
    {"Alt+F10", {true, VK_F10, 0, kAlt}, K(KeyCode::kF10, testing::kAlt)},
    {"Pause is no key of the table", {true, VK_PAUSE, 0, 0}, K(KeyCode::kOther)},
    {"the menu key is no key of the table", {true, VK_APPS, 0, kGrey}, K(KeyCode::kOther)},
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

TEST(DecodeKeyRecordTest, EachKeyAsTheConsoleSendsIt) {
  for (const Case& c : kCases) {
    EXPECT_EQ(DecodeKeyRecord(c.record), c.key) << c.what;
  }
}

TEST(DecodeKeyRecordTest, EveryCharacterOfTheCodePageIsTypedAsItsByte) {
  for (int byte = 0x20; byte < 0x100; ++byte) {
    const char16_t character = Cp437Character(static_cast<unsigned char>(byte));
    const KeyRecord record{true, 0, character, 0};
    EXPECT_EQ(DecodeKeyRecord(record), Ch(static_cast<std::uint8_t>(byte))) << byte;
  }
}

}  // namespace
}  // namespace solfara::platform
