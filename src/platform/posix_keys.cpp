#include "platform/posix_keys.h"

#include <array>

namespace solfara::platform {
namespace {

// xterm's modifier parameter is 1 + a bit mask: 1 Shift, 2 Alt, 4 Ctrl. kitty adds 8 Super,
// 16 Hyper and 32 Meta, keys the PC keyboard has not, and the locks, which are no modifiers.
Modifiers FromParameter(int parameter) {
  Modifiers m;
  if (parameter < 2) return m;
  const int mask = parameter - 1;
  m.shift = (mask & 1) != 0;
  m.alt = (mask & 2) != 0;
  m.ctrl = (mask & 4) != 0;
  return m;
}

// Whether the parameter holds Super, Hyper or Meta.
bool HoldsOtherModifier(int parameter) {
  return parameter >= 2 && ((parameter - 1) & 56) != 0;
}

bool IsLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// A byte as a key of its own (Esc when nothing follows). Terminals send one or the other for
// Backspace, whatever the erase setting says; LF is the keypad's Enter under tmux, and Ctrl+J
// in every shell. Other control codes are the console's to map to their Ctrl keys.
Key ByteKey(std::uint8_t byte) {
  if (byte == 127 || byte == 8) return KeyOf(KeyCode::kBackspace);
  if (byte == '\n') return KeyOf(KeyCode::kEnter);
  if (byte == 27) return KeyOf(KeyCode::kEraseLine);
  if (byte < 32) return ControlKey(byte);
  return CharacterKey(byte);
}

Key FunctionKey(Modifiers m) {
  return m.any() ? KeyOf(KeyCode::kRefused) : KeyOf(KeyCode::kFunction);
}

// A cursor key with its modifiers, as the PC keyboard would give it.
Key CursorKey(char final_byte, Modifiers m) {
  switch (final_byte) {
    case 'A':
    case 'B':
      return KeyOf(KeyCode::kRefused);  // Up, Down
    case 'C':
      if (m.ctrl) return KeyOf(KeyCode::kWordRight);
      return m.alt ? KeyOf(KeyCode::kIgnored) : KeyOf(KeyCode::kRight);
    case 'D':
      if (m.ctrl) return KeyOf(KeyCode::kWordLeft);
      return m.alt ? KeyOf(KeyCode::kIgnored) : KeyOf(KeyCode::kLeft);
    case 'H':
      if (m.ctrl) return KeyOf(KeyCode::kRefused);  // Ctrl+Home
      return m.alt ? KeyOf(KeyCode::kIgnored) : KeyOf(KeyCode::kHome);
    case 'F':
      if (m.ctrl) return KeyOf(KeyCode::kDeleteToEnd);  // Ctrl+End
      return m.alt ? KeyOf(KeyCode::kIgnored) : KeyOf(KeyCode::kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(m);  // F1 to F4
    default:
      return KeyOf(KeyCode::kIgnored);  // Shift+Tab (Z) and the rest
  }
}

// The "ESC [ n ~" keys.
Key TildeKey(int number, Modifiers m) {
  switch (number) {
    case 1:
    case 7:
      return CursorKey('H', m);
    case 4:
    case 8:
      return CursorKey('F', m);
    case 2:
      return m.any() ? KeyOf(KeyCode::kIgnored) : KeyOf(KeyCode::kInsert);
    case 3:
      return m.any() ? KeyOf(KeyCode::kIgnored) : KeyOf(KeyCode::kDelete);
    case 5:
      return KeyOf(KeyCode::kIgnored);  // PgUp
    case 6:
      return m.ctrl ? KeyOf(KeyCode::kRefused) : KeyOf(KeyCode::kIgnored);  // PgDn
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
    case 24:
      return FunctionKey(m);
    case 25:
    case 26:
    case 28:
    case 29:
    case 31:
    case 32:
    case 33:
    case 34:
      return KeyOf(KeyCode::kRefused);  // Shift+F3 to Shift+F10 on rxvt and the Linux console
    default:
      return KeyOf(KeyCode::kIgnored);
  }
}

// The control code that Ctrl with the character types: @ to _ and the small letters lose
// all but their low five bits, and Ctrl+Space is NUL.
Key CtrlKey(std::uint8_t c) {
  if (c == ' ') return ControlKey(0);
  if ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z')) {
    return ControlKey(static_cast<std::uint8_t>(c & 0x1F));
  }
  return KeyOf(KeyCode::kIgnored);
}

// The "ESC [ code ; modifiers u" keys of kitty's protocol and of xterm's modifyOtherKeys: the
// code is the key's character, with the modifiers as the other forms of the key give them.
Key CodeKey(int code, Modifiers m, bool other_modifier) {
  // Unicode beyond ASCII, kitty's functional keys from 57344 on, and keys with Super, Hyper
  // or Meta: no key of this program.
  if (code <= 0 || code > 127 || other_modifier) return KeyOf(KeyCode::kIgnored);
  const auto c = static_cast<std::uint8_t>(code);
  if (c < 32 || c == 127) {
    // Enter, Esc and Backspace with Shift or Ctrl are themselves, as the bytes that other
    // terminals send for them; with Alt they are Esc and the byte, which does nothing. Tab with
    // any modifier does nothing, as Shift+Tab (CSI Z) does.
    if (!m.any()) return ByteKey(c);
    const bool unchanged = c == '\r' || c == 27 || c == 127 || c == 8;
    return unchanged && !m.alt ? ByteKey(c) : KeyOf(KeyCode::kIgnored);
  }
  // Ctrl with Alt is Esc and the control code, which does nothing.
  if (m.ctrl) return m.alt ? KeyOf(KeyCode::kIgnored) : CtrlKey(c);
  if (m.alt) return IsLetter(c) ? KeyOf(KeyCode::kRefused) : KeyOf(KeyCode::kIgnored);
  // kitty names a letter by its small form, xterm by the character that Shift gave.
  if (m.shift && c >= 'a' && c <= 'z')
    return CharacterKey(static_cast<std::uint8_t>(c - 'a' + 'A'));
  return CharacterKey(c);
}

constexpr std::size_t kLongestSequence = 32;

Modifiers With(Modifiers m, Modifiers extra) {
  m.shift = m.shift || extra.shift;
  m.alt = m.alt || extra.alt;
  m.ctrl = m.ctrl || extra.ctrl;
  return m;
}

constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kCtrl{.ctrl = true};

// kitty's event type, after the modifiers and a ':'.
constexpr int kRelease = 3;

// CSI: parameters (digits and ';'), then one final byte from 0x40 to 0x7E. A parameter may
// have sub-fields after ':' (kitty's alternate keys, its event type after the modifiers): its
// value is the first. Extra modifiers come from an Esc in front of the whole sequence (Alt).
Decoded DecodeCsi(std::string_view bytes, bool no_more, bool report_awaited, Modifiers extra) {
  // bytes[0] is ESC, bytes[1] is '['.
  if (bytes.size() >= 3 && bytes[2] == '[') {  // Linux console F1 to F5: ESC [ [ A..E
    if (bytes.size() < 4) return Decoded{no_more, KeyOf(KeyCode::kEraseLine), 1};
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E') return Decoded{true, KeyOf(KeyCode::kFunction), 4};
    return Decoded{true, KeyOf(KeyCode::kIgnored), 4};
  }
  std::array<int, 4> params{};
  std::size_t count = 0;
  std::size_t field = 0;  // the sub-field of params[count]
  int event = 0;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (IsDigit(c)) {
      int* value = nullptr;
      if (field == 0 && count < params.size()) value = &params[count];
      if (field == 1 && count == 1) value = &event;
      if (value != nullptr && *value < 10000) *value = *value * 10 + (c - '0');
    } else if (c == ';') {
      ++count;
      field = 0;
    } else if (c == ':') {
      ++field;
    } else if (c == '$' && i > 2) {
      // rxvt's Shift forms end in '$', which is otherwise an intermediate byte.
      return Decoded{true, TildeKey(params[0], With(kShift, extra)), i + 1};
    } else if (c >= 0x20 && c < 0x40) {
      // other parameter or intermediate bytes: keep reading to the final byte
    } else if (c >= 0x40 && c <= 0x7E) {
      const std::size_t used = i + 1;
      // The answer to the cursor question, ESC [ row ; column R, while one waits; otherwise
      // the same bytes are F3 with Shift, Ctrl or Alt.
      if (c == 'R' && count == 1) {
        if (report_awaited) return Decoded{true, KeyOf(KeyCode::kCursorReport), used};
        if (params[0] != 1) return Decoded{true, KeyOf(KeyCode::kIgnored), used};
      }
      if (event == kRelease) return Decoded{true, KeyOf(KeyCode::kIgnored), used};
      const int parameter = count >= 1 ? params[1] : 0;
      const Modifiers m = With(FromParameter(parameter), extra);
      if (c == '~') return Decoded{true, TildeKey(params[0], m), used};
      if (c == 'u') {
        // ESC [ ? flags u is kitty's answer about its flags, never a key.
        if (bytes[2] == '?') return Decoded{true, KeyOf(KeyCode::kIgnored), used};
        return Decoded{true, CodeKey(params[0], m, HoldsOtherModifier(parameter)), used};
      }
      // rxvt marks the modifiers of these keys with the final byte: ^ Ctrl, $ Shift, @ both.
      if (c == '^') return Decoded{true, TildeKey(params[0], With(kCtrl, extra)), used};
      if (c == '@') {
        return Decoded{true, TildeKey(params[0], With(With(kShift, kCtrl), extra)), used};
      }
      // "ESC [ 1 ; 5 C": the first parameter is 1, the second the modifiers.
      return Decoded{true, CursorKey(static_cast<char>(c), m), used};
    } else {
      // not a sequence after all: the Esc key, then the bytes as they come
      return Decoded{true, KeyOf(KeyCode::kEraseLine), 1};
    }
    if (i + 1 >= kLongestSequence) return Decoded{true, KeyOf(KeyCode::kIgnored), i + 1};
  }
  if (no_more) return Decoded{true, KeyOf(KeyCode::kEraseLine), 1};
  return Decoded{false, {}, 0};
}

// SS3: ESC O, optional modifier digit, one final byte.
Decoded DecodeSs3(std::string_view bytes, bool no_more, Modifiers extra) {
  std::size_t i = 2;
  int modifier = 0;
  while (i < bytes.size() && IsDigit(static_cast<std::uint8_t>(bytes[i])) && i < 4) {
    modifier = modifier * 10 + (bytes[i] - '0');
    ++i;
  }
  if (i >= bytes.size()) {
    if (no_more) return Decoded{true, KeyOf(KeyCode::kRefused), 2};  // Alt+O
    return Decoded{false, {}, 0};
  }
  const char c = bytes[i];
  const Modifiers m = With(FromParameter(modifier), extra);
  switch (c) {
    case 'a':
    case 'b':
      return Decoded{true, KeyOf(KeyCode::kRefused), i + 1};  // rxvt Ctrl+Up, Ctrl+Down
    case 'c':
      return Decoded{true, KeyOf(KeyCode::kWordRight), i + 1};  // rxvt Ctrl+Right
    case 'd':
      return Decoded{true, KeyOf(KeyCode::kWordLeft), i + 1};  // rxvt Ctrl+Left
    case 'M':
      return Decoded{true, KeyOf(KeyCode::kEnter), i + 1};  // keypad Enter
    default:
      return Decoded{true, CursorKey(c, m), i + 1};
  }
}

}  // namespace

Decoded DecodeKey(std::string_view bytes, bool no_more, bool report_awaited) {
  if (bytes.empty()) return Decoded{false, {}, 0};
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first != 27) return Decoded{true, ByteKey(first), 1};
  if (bytes.size() == 1) {
    if (no_more) return Decoded{true, KeyOf(KeyCode::kEraseLine), 1};
    return Decoded{false, {}, 0};
  }
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second == '[') return DecodeCsi(bytes, no_more, report_awaited, {});
  if (second == 'O') return DecodeSs3(bytes, no_more, {});
  if (second == 27) {
    // Esc at once before a whole key sequence is Alt with that key (rxvt's Alt+Left is
    // ESC ESC [ D); before anything else it is the Esc key, and a new key follows.
    if (bytes.size() == 2) {
      return no_more ? Decoded{true, KeyOf(KeyCode::kEraseLine), 1} : Decoded{false, {}, 0};
    }
    const std::string_view rest = bytes.substr(1);
    Decoded inner{true, KeyOf(KeyCode::kEraseLine), 1};
    if (rest[1] == '[') inner = DecodeCsi(rest, no_more, false, kAlt);
    if (rest[1] == 'O') inner = DecodeSs3(rest, no_more, kAlt);
    if (!inner.complete) return inner;
    if (inner.consumed > 1) return Decoded{true, inner.key, inner.consumed + 1};
    return Decoded{true, KeyOf(KeyCode::kEraseLine), 1};
  }
  // Esc and a byte at once is Alt with that key ("meta sends Esc"): Alt with a letter
  // rings, Alt with any other key (Enter, a blank, a digit, Backspace, ...) does nothing.
  if (IsLetter(second)) return Decoded{true, KeyOf(KeyCode::kRefused), 2};
  return Decoded{true, KeyOf(KeyCode::kIgnored), 2};
}

}  // namespace solfara::platform
