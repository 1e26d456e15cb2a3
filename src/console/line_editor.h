// The editing state of one typed line and the effect of each editing key on
// it, apart from drawing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/pc_keys.h"

namespace solfara::console {

/// The longest line the editor keeps.
inline constexpr std::size_t MAX_ANSWER_LENGTH = 255;

struct EditState {
  std::string line;
  std::size_t position = 0;
  bool insert = false;
};

// What a key did to the line, for the redraw and the bell.
struct EditResult {
  bool changed = false;           // the text of the line changed
  std::size_t first_changed = 0;  // where the redraw starts when it did
  std::size_t old_length = 0;     // positions past the new length are blanked
  bool refused = false;           // the bell sounds, nothing changed
};

/// Enters characters at the edit position, overwriting or inserting; a group
/// that would make the line longer than MAX_ANSWER_LENGTH is refused whole.
EditResult EnterCharacters(EditState& s, std::string_view characters);
/// Backspace: the character before the position; at position 0 the one at it.
EditResult Backspace(EditState& s);
/// Del: the character at the position.
EditResult DeleteAtPosition(EditState& s);
/// Ctrl+End: everything from the position to the end.
EditResult DeleteToEnd(EditState& s);
/// Esc: the whole line; position 0.
EditResult EraseLine(EditState& s);
/// Right: one on; at the end of the line a blank is entered.
EditResult MoveRight(EditState& s);
/// Tab: blanks up to the next multiple of 8.
EditResult Tab(EditState& s);
/// Left: one back, not before 0.
void MoveLeft(EditState& s);
/// Home: position 0.
void MoveHome(EditState& s);
/// End: the end of the line.
void MoveEnd(EditState& s);
/// Ctrl+Left: back over non-word characters, then to the start of the word before.
void WordLeft(EditState& s);
/// Ctrl+Right: on over the rest of the word, then to the start of the next one.
void WordRight(EditState& s);

/// What one key does to the line: a character, or an editing key of the table, the insert
/// flag turned off first by the keys that end insert. Keys that end the line or act beyond
/// it (Enter, the break, Ctrl+T) are the caller's and change nothing here.
EditResult ApplyKey(EditState& s, EditKey key);

}  // namespace solfara::console
