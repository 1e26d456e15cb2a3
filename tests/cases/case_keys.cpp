#include "case_keys.h"

#include <array>
#include <stdexcept>

#include "key_helpers.h"
#include "platform/cp437.h"

namespace solfara::testing {
namespace {

using platform::KeyCode;

// An empty last field sends XtermBytes to the u form; otherwise one character is a final letter,
// and more are a number with its tilde.
struct NamedKey {
  std::string_view name;
  KeyCode code;
  std::string_view xterm;  // with no modifier
  // With modifiers xterm sends CSI 1 ; m FINAL or CSI N ; m ~: FINAL or N here.
  std::string_view modified;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Enter", KeyCode::kEnter, "\r", ""},
    NamedKey{"Tab", KeyCode::kTab, "\t", ""},
    // Esc in its unambiguous form, so that a key typed after it is never read as Alt with it.
    NamedKey{"Esc", KeyCode::kEsc, "\x1b[27u", ""},
    NamedKey{"Backspace", KeyCode::kBackspace, "\x7f", ""},
    NamedKey{"Up", KeyCode::kUp, "\x1b[A", "A"},
    NamedKey{"Down", KeyCode::kDown, "\x1b[B", "B"},
    NamedKey{"Right", KeyCode::kRight, "\x1b[C", "C"},
    NamedKey{"Left", KeyCode::kLeft, "\x1b[D", "D"},
    NamedKey{"Home", KeyCode::kHome, "\x1b[H", "H"},
    NamedKey{"End", KeyCode::kEnd, "\x1b[F", "F"},
    NamedKey{"PgUp", KeyCode::kPgUp, "\x1b[5~", "5~"},
    NamedKey{"PgDn", KeyCode::kPgDn, "\x1b[6~", "6~"},
    NamedKey{"Ins", KeyCode::kIns, "\x1b[2~", "2~"},
    NamedKey{"Del", KeyCode::kDel, "\x1b[3~", "3~"},
    NamedKey{"F1", KeyCode::kF1, "\x1bOP", "P"},
    NamedKey{"F2", KeyCode::kF2, "\x1bOQ", "Q"},
    NamedKey{"F3", KeyCode::kF3, "\x1bOR", "R"},
    NamedKey{"F4", KeyCode::kF4, "\x1bOS", "S"},
    NamedKey{"F5", KeyCode::kF5, "\x1b[15~", "15~"},
    NamedKey{"F6", KeyCode::kF6, "\x1b[17~", "17~"},
    NamedKey{"F7", KeyCode::kF7, "\x1b[18~", "18~"},
    NamedKey{"F8", KeyCode::kF8, "\x1b[19~", "19~"},
    NamedKey{"F9", KeyCode::kF9, "\x1b[20~", "20~"},
    NamedKey{"F10", KeyCode::kF10, "\x1b[21~", "21~"},
    NamedKey{"F11", KeyCode::kF11, "\x1b[23~", "23~"},
    NamedKey{"F12", KeyCode::kF12, "\x1b[24~", "24~"},
};

// Null for a name not in the table; the match is exact, so "enter" is not found.
const NamedKey* Named(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// One UTF-8 character from the front of the text.
char32_t TakeCharacter(std::string_view& text) {
  // The text must not be empty. The lead byte alone gives the length: 0xC3 is below 0xE0, so two
  // bytes.
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length > text.size()) throw std::invalid_argument("a character cut short");
  // Keeps only the lead byte's share of the character: for two bytes 0x3F >> 1 is 0x1F, so C3 A9
  // starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  text.remove_prefix(length);
  return c;
}

CaseKey NamedCaseKey(std::string_view spelt) {
  CaseKey key;
  std::string_view rest = spelt;
  for (;;) {
    if (rest.starts_with("Shift+")) {
      key.modifiers.shift = true;
      rest.remove_prefix(6);
    } else if (rest.starts_with("Ctrl+")) {
      key.modifiers.ctrl = true;
      rest.remove_prefix(5);
    } else if (rest.starts_with("Alt+")) {
      key.modifiers.alt = true;
      rest.remove_prefix(4);
    } else {
      break;
    }
  }
  if (rest == "lt" && !key.modifiers.any()) {
    key.character = '<';
  } else if (Named(rest) != nullptr) {
    key.name = rest;
  } else if (rest.size() == 1 && rest[0] > ' ' && rest[0] < 0x7F) {
    // A capital is typed as itself, and Ctrl gives a control code with a letter or one of @[\]^_.
    const char c = rest[0];
    const bool has_code = (c >= '@' && c <= '_') || (c >= 'a' && c <= 'z');
    if (key.modifiers.shift || (key.modifiers.ctrl && !has_code)) {
      throw std::invalid_argument("no key named <" + std::string(spelt) + ">");
    }
    key.character = static_cast<unsigned char>(c);
  } else if (key.modifiers == platform::Modifiers{.alt = true} && !rest.empty() &&
             static_cast<unsigned char>(rest[0]) >= 0x80) {
    // Alt with one character beyond ASCII.
    std::string_view character = rest;
    key.character = TakeCharacter(character);
    if (!character.empty())
      throw std::invalid_argument("no key named <" + std::string(spelt) + ">");
  } else {
    throw std::invalid_argument("no key named <" + std::string(spelt) + ">");
  }
  return key;
}

std::string Utf8(char32_t c) {
  std::string bytes;
  platform::AppendUtf8(bytes, c);
  return bytes;
}

}  // namespace

std::vector<CaseKey> ParseKeys(std::string_view text) {
  std::vector<CaseKey> keys;
  while (!text.empty()) {
    if (text[0] == '\n' || text[0] == '\r') {
      text.remove_prefix(1);
    } else if (text[0] == '<') {
      // "<>" gives an empty name, which NamedCaseKey refuses. A '>' outside brackets is typed as
      // itself.
      const std::size_t end = text.find('>', 1);
      if (end == std::string_view::npos) throw std::invalid_argument("a '<' with no '>'");
      keys.push_back(NamedCaseKey(text.substr(1, end - 1)));
      text.remove_prefix(end + 1);
    } else {
      keys.push_back(CaseKey{.name = "", .character = TakeCharacter(text), .modifiers = {}});
    }
  }
  return keys;
}

platform::Key MachineKey(const CaseKey& key) {
  if (!key.name.empty()) return K(Named(key.name)->code, key.modifiers);
  if (key.modifiers.ctrl) {
    platform::Modifiers rest = key.modifiers;
    rest.ctrl = false;
    return Ctl(static_cast<std::uint8_t>(key.character & 0x1F), rest);
  }
  if (key.character > 0xFFFF) return K(KeyCode::kUntypable, key.modifiers);
  const std::optional<unsigned char> byte =
      platform::Cp437Byte(static_cast<char16_t>(key.character));
  if (!byte) return K(KeyCode::kUntypable, key.modifiers);
  return Ch(*byte, key.modifiers);
}

std::string XtermBytes(const CaseKey& key) {
  if (key.name.empty()) {
    std::string bytes = key.modifiers.ctrl ? std::string(1, static_cast<char>(key.character & 0x1F))
                                           : Utf8(key.character);
    // Alt is an Esc sent just before the character: Alt+x is 1B 78.
    return key.modifiers.alt ? "\x1b" + bytes : bytes;
  }
  const NamedKey& named = *Named(key.name);
  if (!key.modifiers.any()) return std::string(named.xterm);
  // Only Shift by itself has this short form; Ctrl+Shift+Tab takes the u form below.
  if (key.name == "Tab" && key.modifiers == platform::Modifiers{.shift = true}) return "\x1b[Z";
  // Xterm's modifier number starts from 1: Ctrl+Left gives 1 + 4 = 5, sent as CSI 1;5D.
  const int m = 1 + (key.modifiers.shift ? 1 : 0) + (key.modifiers.alt ? 2 : 0) +
                (key.modifiers.ctrl ? 4 : 0);
  if (named.modified.empty()) {
    // Enter, Tab, Esc and Backspace with modifiers: the u form, their code and modifiers.
    const int code = key.name == "Enter" ? 13
                     : key.name == "Tab" ? 9
                     : key.name == "Esc" ? 27
                                         : 127;
    return "\x1b[" + std::to_string(code) + ";" + std::to_string(m) + "u";
  }
  if (named.modified.size() == 1)
    return "\x1b[1;" + std::to_string(m) + std::string(named.modified);
  // The modifier number goes before the tilde: Alt+F5 has "15~" and m = 3, sent as CSI 15;3~.
  const std::string_view number = named.modified.substr(0, named.modified.size() - 1);
  return "\x1b[" + std::string(number) + ";" + std::to_string(m) + "~";
}

std::optional<std::string> WineConsoleBytes(const CaseKey& key) {
  const platform::Modifiers m = key.modifiers;
  if (key.name.empty()) {
    // Alt with a control code reaches wine's console as a character typed with AltGr.
    if (m.alt && m.ctrl) return std::nullopt;
    const std::string bytes =
        m.ctrl ? std::string(1, static_cast<char>(key.character & 0x1F)) : Utf8(key.character);
    return m.alt ? "\x1b" + bytes : bytes;
  }
  const NamedKey& named = *Named(key.name);
  if (named.modified.empty()) {
    // Enter, Tab, Esc and Backspace: alone, with Alt as an escape before, Shift+Tab as
    // back-tab, and Ctrl+Enter as the line feed a console reads as it. No other form of them
    // reaches wine's console.
    const std::string plain = key.name == "Esc" ? "\x1b" : std::string(named.xterm);
    if (!m.any()) return plain;
    if (m == platform::Modifiers{.alt = true} && key.name != "Backspace") return "\x1b" + plain;
    if (m == platform::Modifiers{.shift = true} && key.name == "Tab") return "\x1b[Z";
    if (m == platform::Modifiers{.ctrl = true} && key.name == "Enter") return "\n";
    return std::nullopt;
  }
  // Unmodified, the form an xterm sends; else with the modifiers as XtermBytes has them.
  if (!m.any()) return std::string(named.xterm);
  return XtermBytes(key);
}

std::string Spelling(const CaseKey& key) {
  std::string modifiers;
  if (key.modifiers.shift) modifiers += "Shift+";
  if (key.modifiers.ctrl) modifiers += "Ctrl+";
  if (key.modifiers.alt) modifiers += "Alt+";
  if (!key.name.empty()) return "<" + modifiers + key.name + ">";
  if (key.character == '<' && modifiers.empty()) return "<lt>";
  if (modifiers.empty()) return Utf8(key.character);
  return "<" + modifiers + Utf8(key.character) + ">";
}

}  // namespace solfara::testing
