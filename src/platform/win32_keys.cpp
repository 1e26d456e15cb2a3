#include "platform/win32_keys.h"

#include <windows.h>

#include "platform/cp437.h"

namespace solfara::platform {
namespace {

Modifiers ModifiersOf(std::uint32_t state) {
  Modifiers m;
  m.shift = (state & SHIFT_PRESSED) != 0;
  m.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  m.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  return m;
}

bool ModifierAlone(std::uint16_t vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// A key with a side (Left, Right, Home, End) and its Ctrl form; with Alt it does nothing.
Key SideKey(Modifiers m, KeyCode plain, KeyCode with_ctrl) {
  if (m.ctrl) return KeyOf(with_ctrl);
  return KeyOf(m.alt ? KeyCode::kIgnored : plain);
}

// The keys that give no character, and the few whose character the virtual-key code says
// better: some hosts give Esc with character 0, and Ctrl+Backspace types 127.
std::optional<Key> KeyOfVirtualCode(std::uint16_t vk, Modifiers m) {
  switch (vk) {
    case VK_LEFT:
      return SideKey(m, KeyCode::kLeft, KeyCode::kWordLeft);
    case VK_RIGHT:
      return SideKey(m, KeyCode::kRight, KeyCode::kWordRight);
    case VK_HOME:
      return SideKey(m, KeyCode::kHome, KeyCode::kRefused);  // Ctrl+Home rings
    case VK_END:
      return SideKey(m, KeyCode::kEnd, KeyCode::kDeleteToEnd);
    case VK_UP:
    case VK_DOWN:
      return KeyOf(KeyCode::kRefused);
    case VK_INSERT:
      return KeyOf(m.any() ? KeyCode::kIgnored : KeyCode::kInsert);
    case VK_DELETE:
      return KeyOf(m.any() ? KeyCode::kIgnored : KeyCode::kDelete);
    case VK_PRIOR:
      return KeyOf(KeyCode::kIgnored);
    case VK_NEXT:
      return KeyOf(m.ctrl ? KeyCode::kRefused : KeyCode::kIgnored);  // Ctrl+PgDn rings
    case VK_ESCAPE:
      return KeyOf(m.alt ? KeyCode::kIgnored : KeyCode::kEraseLine);
    case VK_BACK:
      return KeyOf(m.alt ? KeyCode::kIgnored : KeyCode::kBackspace);
    case VK_TAB:
      return KeyOf(m.any() ? KeyCode::kIgnored : KeyCode::kTab);  // Shift+Tab does nothing
    case VK_RETURN:
      if (m.alt) return KeyOf(KeyCode::kIgnored);
      return KeyOf(m.ctrl ? KeyCode::kLineFeed : KeyCode::kEnter);  // Ctrl+Enter types LF
    case VK_CANCEL:
      return KeyOf(KeyCode::kBreak);  // Ctrl+Break
    default:
      break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return KeyOf(m.any() ? KeyCode::kRefused : KeyCode::kFunction);
  return std::nullopt;
}

}  // namespace

std::optional<Key> DecodeKeyRecord(const KeyRecord& record) {
  const std::uint16_t vk = record.virtual_key;
  const Modifiers m = ModifiersOf(record.control_state);
  // A character typed as an Alt code (Alt with keypad digits) comes with the release of Alt.
  if (!record.key_down) {
    if (vk != VK_MENU || record.character == 0) return std::nullopt;
  } else {
    if (ModifierAlone(vk)) return std::nullopt;
    if (m.alt && !m.ctrl && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return std::nullopt;
    if (const std::optional<Key> key = KeyOfVirtualCode(vk, m)) return key;
    // Ctrl and Alt together are AltGr, which types characters ('@', '{', '\' on many
    // keyboards); Alt alone with a letter rings, with any other key does nothing.
    if (m.alt && !m.ctrl) {
      return KeyOf(vk >= 'A' && vk <= 'Z' ? KeyCode::kRefused : KeyCode::kIgnored);
    }
  }
  const char16_t c = record.character;
  if (c == 0) {
    // Ctrl+2 types the code 0; other keys without a character do nothing.
    if (m.ctrl && !m.alt && vk == '2') return ControlKey(0);
    return KeyOf(KeyCode::kIgnored);
  }
  if (c == 3) return KeyOf(KeyCode::kBreak);  // Ctrl+C, with processed input off
  if (c < 0x20) return ControlKey(static_cast<std::uint8_t>(c));
  // Typed text is taken in code page 437; a character it cannot hold rings.
  if (const std::optional<unsigned char> byte = Cp437Byte(c)) return CharacterKey(*byte);
  return KeyOf(KeyCode::kRefused);
}

}  // namespace solfara::platform
