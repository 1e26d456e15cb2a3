#include "platform/win32/win32_keys.h"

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

// The keys that give no character, and the few whose character the virtual-key code says
// better: some hosts give Esc with character 0, Ctrl+Backspace types 127 and Ctrl+Enter LF.
std::optional<KeyCode> KeyOfVirtualCode(std::uint16_t vk) {
  switch (vk) {
    case VK_LEFT:
      return KeyCode::kLeft;
    case VK_RIGHT:
      return KeyCode::kRight;
    case VK_HOME:
      return KeyCode::kHome;
    case VK_END:
      return KeyCode::kEnd;
    case VK_UP:
      return KeyCode::kUp;
    case VK_DOWN:
      return KeyCode::kDown;
    case VK_INSERT:
      return KeyCode::kIns;
    case VK_DELETE:
      return KeyCode::kDel;
    case VK_PRIOR:
      return KeyCode::kPgUp;
    case VK_NEXT:
      return KeyCode::kPgDn;
    case VK_ESCAPE:
      return KeyCode::kEsc;
    case VK_BACK:
      return KeyCode::kBackspace;
    case VK_TAB:
      return KeyCode::kTab;
    case VK_RETURN:
      return KeyCode::kEnter;
    default:
      break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return FunctionKey(vk - VK_F1 + 1);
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
    if (const std::optional<KeyCode> key = KeyOfVirtualCode(vk)) return KeyOf(*key, m);
    if (vk == VK_CANCEL) return KeyOf(KeyCode::kBreak);  // Ctrl+Break
    // Alt alone types no character: a letter key is its letter, whatever character comes
    // with it; any other key with Alt is not told apart.
    if (m.alt && !m.ctrl) {
      if (vk < 'A' || vk > 'Z') return KeyOf(KeyCode::kOther, m);
      return CharacterKey(static_cast<std::uint8_t>(m.shift ? vk : vk - 'A' + 'a'), {.alt = true});
    }
  }
  // A character comes alone: Shift, Ctrl and AltGr (Ctrl and Alt together, which types '@',
  // '{', '\' on many keyboards) went into typing it.
  const char16_t c = record.character;
  if (c == 0) {
    // Ctrl+2 types the code 0; other keys without a character are no key of the PC keyboard.
    if (m.ctrl && !m.alt && vk == '2') return ControlKey(0);
    return KeyOf(KeyCode::kOther, m);
  }
  if (c < 0x20) return ControlKey(static_cast<std::uint8_t>(c));
  // Typed text is taken in code page 437.
  if (const std::optional<unsigned char> byte = Cp437Byte(c)) return CharacterKey(*byte);
  return KeyOf(KeyCode::kUntypable);
}

}  // namespace solfara::platform
