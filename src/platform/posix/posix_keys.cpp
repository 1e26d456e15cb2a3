#include "platform/posix/posix_keys.h"

#include <array>
#include <optional>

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

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// A byte as a key of its own (Esc when nothing follows). Terminals send one or the other for
// Backspace, whatever the erase setting says; LF is the keypad's Enter under tmux, and Ctrl+J
// in every shell. Other control codes are passed on as they were typed.
Key ByteKey(std::uint8_t byte, Modifiers m = {}) {
  if (byte == 127 || byte == 8) return KeyOf(KeyCode::kBackspace, m);
  if (byte == '\r' || byte == '\n') return KeyOf(KeyCode::kEnter, m);
  if (byte == '\t') return KeyOf(KeyCode::kTab, m);
  if (byte == 27) return KeyOf(KeyCode::kEsc, m);
  if (byte < 32) return ControlKey(byte, m);
  return CharacterKey(byte, m);
}

// The key of "ESC [ 1 ; modifiers X" and "ESC O X" by its final byte X.
Key CursorKey(char final_byte, Modifiers m) {
  switch (final_byte) {
    case 'A':
      return KeyOf(KeyCode::kUp, m);
    case 'B':
      return KeyOf(KeyCode::kDown, m);
    case 'C':
      return KeyOf(KeyCode::kRight, m);
    case 'D':
      return KeyOf(KeyCode::kLeft, m);
    case 'H':
      return KeyOf(KeyCode::kHome, m);
    case 'F':
      return KeyOf(KeyCode::kEnd, m);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return KeyOf(FunctionKey(final_byte - 'P' + 1), m);  // F1 to F4
    case 'Z':
      m.shift = true;
      return KeyOf(KeyCode::kTab, m);  // Shift+Tab
    default:
      return KeyOf(KeyCode::kOther, m);
  }
}

// The "ESC [ n ~" keys by their number n. rxvt and the Linux console send Shift+F3 to
// Shift+F10 as numbers of their own.
Key TildeKey(int number, Modifiers m) {
  struct Tilde {
    int number;
    KeyCode key;
    bool shift;
  };
  static constexpr Tilde kTilde[] = {
      {1, KeyCode::kHome, false}, {7, KeyCode::kHome, false}, {4, KeyCode::kEnd, false},
      {8, KeyCode::kEnd, false},  {2, KeyCode::kIns, false},  {3, KeyCode::kDel, false},
      {5, KeyCode::kPgUp, false}, {6, KeyCode::kPgDn, false}, {11, KeyCode::kF1, false},
      {12, KeyCode::kF2, false},  {13, KeyCode::kF3, false},  {14, KeyCode::kF4, false},
      {15, KeyCode::kF5, false},  {17, KeyCode::kF6, false},  {18, KeyCode::kF7, false},
      {19, KeyCode::kF8, false},  {20, KeyCode::kF9, false},  {21, KeyCode::kF10, false},
      {23, KeyCode::kF11, false}, {24, KeyCode::kF12, false}, {25, KeyCode::kF3, true},
      {26, KeyCode::kF4, true},   {28, KeyCode::kF5, true},   {29, KeyCode::kF6, true},
      {31, KeyCode::kF7, true},   {32, KeyCode::kF8, true},   {33, KeyCode::kF9, true},
      {34, KeyCode::kF10, true},
  };
  for (const Tilde& tilde : kTilde) {
    if (tilde.number != number) continue;
    m.shift = m.shift || tilde.shift;
    return KeyOf(tilde.key, m);
  }
  return KeyOf(KeyCode::kOther, m);
}

// The control code that Ctrl with the character types: @ to _ and the small letters lose
// all but their low five bits, and Ctrl+Space is NUL.
std::optional<std::uint8_t> CtrlCode(std::uint8_t c) {
  if (c == ' ') return 0;
  if ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z')) return static_cast<std::uint8_t>(c & 0x1F);
  return std::nullopt;
}

// The "ESC [ code ; modifiers u" keys of kitty's protocol and of xterm's modifyOtherKeys: the
// code is the key's character, reported as the other forms of the key report it.
Key CodeKey(int code, Modifiers m, bool other_modifier) {
  // Unicode beyond ASCII, kitty's functional keys from 57344 on, and keys with Super, Hyper
  // or Meta: no key of the PC keyboard.
  if (code <= 0 || code > 127 || other_modifier) return KeyOf(KeyCode::kOther);
  const auto c = static_cast<std::uint8_t>(code);
  if (c < 32 || c == 127) {
    if (!m.any()) return ByteKey(c);
    switch (c) {
      case '\r':
        // Ctrl+Enter is Enter on a terminal: CR, as every other form sends it.
        m.ctrl = false;
        return KeyOf(KeyCode::kEnter, m);
      case 27:
        return KeyOf(KeyCode::kEsc, m);
      case 127:
      case 8:
        return KeyOf(KeyCode::kBackspace, m);
      case '\t':
        return KeyOf(KeyCode::kTab, m);
      default:
        return ControlKey(c, m);
    }
  }
  // kitty names a letter by its small form, xterm by the character that Shift gave.
  const bool capital = m.shift && c >= 'a' && c <= 'z';
  const auto typed = static_cast<std::uint8_t>(capital ? c - 'a' + 'A' : c);
  m.shift = false;
  if (m.ctrl) {
    if (const std::optional<std::uint8_t> control = CtrlCode(c)) {
      // The key that the control code is when typed as a byte: Ctrl+J and Ctrl+M are Enter,
      // as LF and CR are, Ctrl+H Backspace, Ctrl+I Tab.
      m.ctrl = false;
      return ByteKey(*control, m);
    }
  }
  return CharacterKey(typed, m);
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
// The parameters read so far: the numbers of up to four fields, and kitty's event type.
struct CsiParameters {
  std::array<int, 4> values{};
  std::size_t count = 0;  // the separators read: the field being read
  int event = 0;
};

// The key of a sequence whose final byte c ends it at used.
Decoded CsiFinal(std::string_view bytes, std::uint8_t c, std::size_t used, const CsiParameters& p,
                 bool report_awaited, Modifiers extra) {
  // The answer to the cursor question, ESC [ row ; column R, while one waits; otherwise
  // the same bytes are F3 with Shift, Ctrl or Alt.
  if (c == 'R' && p.count == 1) {
    if (report_awaited) return Decoded{true, KeyOf(KeyCode::kOther), used, Sequence::kCursorReport};
    if (p.values[0] != 1) return Decoded{true, KeyOf(KeyCode::kOther), used};
  }
  // Mouse reports in SGR's form, ESC [ < button ; column ; row M (m for a release), and in
  // rxvt's, ESC [ button ; column ; row M.
  if ((c == 'M' || c == 'm') && (bytes[2] == '<' || (c == 'M' && p.count == 2))) {
    return Decoded{true, KeyOf(KeyCode::kOther), used, Sequence::kMouseReport};
  }
  // Focus reports, ESC [ I and ESC [ O, with no parameter. (In xterm's SCO keyboard, ESC [ I
  // is also Page Up, which no key wait of the program needs.)
  if ((c == 'I' || c == 'O') && used == 3) {
    return Decoded{true, KeyOf(KeyCode::kOther), used, Sequence::kFocusReport};
  }
  // A bracketed paste begins.
  if (c == '~' && p.values[0] == 200 && p.count == 0) {
    return Decoded{true, KeyOf(KeyCode::kOther), used, Sequence::kPasteStart};
  }
  if (p.event == kRelease) return Decoded{true, KeyOf(KeyCode::kOther), used};
  const int parameter = p.count >= 1 ? p.values[1] : 0;
  const Modifiers m = With(FromParameter(parameter), extra);
  // xterm's modifyOtherKeys in its first form: ESC [ 27 ; modifiers ; code ~, the same key
  // as ESC [ code ; modifiers u.
  if (c == '~' && p.values[0] == 27 && p.count == 2) {
    const int modifiers = p.values[1];
    return Decoded{
        true,
        CodeKey(p.values[2], With(FromParameter(modifiers), extra), HoldsOtherModifier(modifiers)),
        used};
  }
  if (c == '~') return Decoded{true, TildeKey(p.values[0], m), used};
  if (c == 'u') {
    // ESC [ ? flags u is kitty's answer about its flags, never a key.
    if (bytes[2] == '?') return Decoded{true, KeyOf(KeyCode::kOther), used};
    return Decoded{true, CodeKey(p.values[0], m, HoldsOtherModifier(parameter)), used};
  }
  // rxvt marks the modifiers of these keys with the final byte: ^ Ctrl, $ Shift, @ both.
  if (c == '^') return Decoded{true, TildeKey(p.values[0], With(kCtrl, extra)), used};
  if (c == '@') return Decoded{true, TildeKey(p.values[0], With(With(kShift, kCtrl), extra)), used};
  // "ESC [ 1 ; 5 C": the first parameter is 1, the second the modifiers.
  return Decoded{true, CursorKey(static_cast<char>(c), m), used};
}

// A mouse report in X10's form: ESC [ M and three bytes of any value (the button, the column
// and the row, each plus 32), taken whole. Cut short for good, it is what came of it; ESC [ M
// with nothing after it is a key that names none of the PC keyboard's.
Decoded DecodeX10Mouse(std::string_view bytes, bool no_more) {
  constexpr std::size_t kLength = 6;
  if (bytes.size() >= kLength) {
    return Decoded{true, KeyOf(KeyCode::kOther), kLength, Sequence::kMouseReport};
  }
  if (!no_more) return Decoded{false, {}, 0};
  if (bytes.size() == 3) return Decoded{true, KeyOf(KeyCode::kOther), 3};
  return Decoded{true, KeyOf(KeyCode::kOther), bytes.size(), Sequence::kMouseReport};
}

Decoded DecodeCsi(std::string_view bytes, bool no_more, bool report_awaited, Modifiers extra) {
  // bytes[0] is ESC, bytes[1] is '['.
  if (bytes.size() >= 3 && bytes[2] == '[') {  // Linux console F1 to F5: ESC [ [ A..E
    if (bytes.size() < 4) return Decoded{no_more, KeyOf(KeyCode::kEsc), 1};
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E') return Decoded{true, KeyOf(FunctionKey(c - 'A' + 1)), 4};
    return Decoded{true, KeyOf(KeyCode::kOther), 4};
  }
  if (bytes.size() >= 3 && bytes[2] == 'M') return DecodeX10Mouse(bytes, no_more);
  CsiParameters p;
  std::size_t field = 0;  // the sub-field of the field being read
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (IsDigit(c)) {
      int* value = nullptr;
      if (field == 0 && p.count < p.values.size()) value = &p.values[p.count];
      if (field == 1 && p.count == 1) value = &p.event;
      if (value != nullptr && *value < 10000) *value = *value * 10 + (c - '0');
    } else if (c == ';') {
      ++p.count;
      field = 0;
    } else if (c == ':') {
      ++field;
    } else if (c == '$' && i > 2) {
      // rxvt's Shift forms end in '$', which is otherwise an intermediate byte.
      return Decoded{true, TildeKey(p.values[0], With(kShift, extra)), i + 1};
    } else if (c >= 0x20 && c < 0x40) {
      // other parameter or intermediate bytes: keep reading to the final byte
    } else if (c >= 0x40 && c <= 0x7E) {
      return CsiFinal(bytes, c, i + 1, p, report_awaited, extra);
    } else {
      // not a sequence after all: the Esc key, then the bytes as they come
      return Decoded{true, KeyOf(KeyCode::kEsc), 1};
    }
    if (i + 1 >= kLongestSequence) return Decoded{true, KeyOf(KeyCode::kOther), i + 1};
  }
  if (no_more) return Decoded{true, KeyOf(KeyCode::kEsc), 1};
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
    if (no_more) return Decoded{true, CharacterKey('O', kAlt), 2};  // Alt+O
    return Decoded{false, {}, 0};
  }
  const char c = bytes[i];
  const Modifiers m = With(FromParameter(modifier), extra);
  switch (c) {
    case 'a':
      return Decoded{true, KeyOf(KeyCode::kUp, With(m, kCtrl)), i + 1};  // rxvt Ctrl+Up
    case 'b':
      return Decoded{true, KeyOf(KeyCode::kDown, With(m, kCtrl)), i + 1};  // rxvt Ctrl+Down
    case 'c':
      return Decoded{true, KeyOf(KeyCode::kRight, With(m, kCtrl)), i + 1};  // rxvt Ctrl+Right
    case 'd':
      return Decoded{true, KeyOf(KeyCode::kLeft, With(m, kCtrl)), i + 1};  // rxvt Ctrl+Left
    case 'M':
      return Decoded{true, KeyOf(KeyCode::kEnter), i + 1};  // keypad Enter, whatever is held
    default:
      return Decoded{true, CursorKey(c, m), i + 1};
  }
}

}  // namespace

std::size_t Utf8ContinuationBytes(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

Decoded DecodeKey(std::string_view bytes, bool no_more, bool report_awaited) {
  if (bytes.empty()) return Decoded{false, {}, 0};
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first != 27) return Decoded{true, ByteKey(first), 1};
  if (bytes.size() == 1) {
    if (no_more) return Decoded{true, KeyOf(KeyCode::kEsc), 1};
    return Decoded{false, {}, 0};
  }
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second == '[') return DecodeCsi(bytes, no_more, report_awaited, {});
  if (second == 'O') return DecodeSs3(bytes, no_more, {});
  if (second == 27) {
    // Esc at once before a whole key sequence is Alt with that key (rxvt's Alt+Left is
    // ESC ESC [ D); before anything else it is the Esc key, and a new key follows.
    if (bytes.size() == 2) {
      return no_more ? Decoded{true, KeyOf(KeyCode::kEsc), 1} : Decoded{false, {}, 0};
    }
    const std::string_view rest = bytes.substr(1);
    Decoded inner{true, KeyOf(KeyCode::kEsc), 1};
    if (rest[1] == '[') inner = DecodeCsi(rest, no_more, report_awaited, kAlt);
    if (rest[1] == 'O') inner = DecodeSs3(rest, no_more, kAlt);
    if (!inner.complete) return inner;
    // A report or a paste is no key that Alt could be held with: the Esc key came first.
    if (inner.consumed > 1 && inner.sequence == Sequence::kKey) {
      return Decoded{true, inner.key, inner.consumed + 1};
    }
    return Decoded{true, KeyOf(KeyCode::kEsc), 1};
  }
  // Esc and a byte at once is Alt with that key ("meta sends Esc"): a letter, Enter, a
  // blank, a digit, Backspace, ... With a character beyond ASCII, Alt is held with the whole
  // character, all its UTF-8 bytes, which no key of the PC keyboard types.
  if (const std::size_t rest = Utf8ContinuationBytes(second); rest > 0) {
    std::size_t used = 2;
    while (used < 2 + rest) {
      if (used == bytes.size()) {
        if (!no_more) return Decoded{false, {}, 0};
        break;
      }
      if ((static_cast<std::uint8_t>(bytes[used]) & 0xC0) != 0x80) break;
      ++used;
    }
    return Decoded{true, KeyOf(KeyCode::kOther, kAlt), used};
  }
  return Decoded{true, ByteKey(second, kAlt), 2};
}

}  // namespace solfara::platform
