// The keys of a case as its keys file spells them: text typed as it stands, and keys by
// name between angle brackets with the modifiers held before it:
//   <Enter> <Tab> <Esc> <Backspace> <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn>
//   <Ins> <Del> <F1> ... <F12>, <Shift+Tab>, <Ctrl+Left>, <Alt+F4>, <Ctrl+C> (a control code),
//   <Alt+x> (a character with Alt, one beyond ASCII too: <Alt+é>), and <lt> for the
//   character '<'.
// Line ends in the file are for reading only and type nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace solfara::testing {

struct CaseKey {
  std::string name;        // a key by name, or empty for a character
  char32_t character = 0;  // the character typed
  platform::Modifiers modifiers;
};

/// The keys of a keys file; throws std::invalid_argument naming what it cannot read.
std::vector<CaseKey> ParseKeys(std::string_view text);

/// The key as the test machine's keyboard passes it on.
platform::Key MachineKey(const CaseKey& key);

/// The bytes an xterm sends for the key.
std::string XtermBytes(const CaseKey& key);

/// The bytes that wine's console, on a terminal, reads as the key; nothing when it reads no
/// such key.
std::optional<std::string> WineConsoleBytes(const CaseKey& key);

/// The key as a keys file spells it.
std::string Spelling(const CaseKey& key);

}  // namespace solfara::testing
