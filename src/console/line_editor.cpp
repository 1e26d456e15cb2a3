#include "console/line_editor.h"

#include <algorithm>

namespace solfara::console {
namespace {

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The old length lets a redraw blank out the tail of a line that got shorter.
EditResult Changed(std::size_t first, std::size_t old_length) {
  return EditResult{true, first, old_length, false};
}

// The keys that turn the insert flag off before they act.
bool EndsInsert(EditCode code) {
  switch (code) {
    case EditCode::kEnter:
    case EditCode::kLeft:
    case EditCode::kRight:
    case EditCode::kHome:
    case EditCode::kEnd:
    case EditCode::kWordLeft:
    case EditCode::kWordRight:
    case EditCode::kDeleteToEnd:
    case EditCode::kEraseLine:
    case EditCode::kLineFeed:
    case EditCode::kBreak:
      return true;
    default:
      return false;
  }
}

}  // namespace

EditResult EnterCharacters(EditState& s, std::string_view characters) {
  const std::size_t n = characters.size();
  const std::size_t old_length = s.line.size();
  const std::size_t new_length = s.insert ? old_length + n : std::max(old_length, s.position + n);
  // A group that does not fit is refused whole, leaving line and position as they were.
  if (new_length > MAX_ANSWER_LENGTH) return EditResult{false, 0, old_length, true};
  const std::size_t first = s.position;
  if (s.insert) {
    s.line.insert(s.position, characters);
  } else {
    // Overwriting past the end replaces what is left and appends the rest: 3 characters at
    // position 3 of a 4-character line replace 1, giving length 6. A position beyond the end would
    // make the subtraction wrap around.
    s.line.replace(s.position, std::min(n, old_length - s.position), characters);
  }
  s.position += n;
  return Changed(first, old_length);
}

EditResult Backspace(EditState& s) {
  const std::size_t old_length = s.line.size();
  // With nothing to the left, the first character is erased instead and the position stays 0.
  if (s.position == 0) {
    if (s.line.empty()) return {};
    s.line.erase(0, 1);
    return Changed(0, old_length);
  }
  --s.position;
  s.line.erase(s.position, 1);
  return Changed(s.position, old_length);
}

EditResult DeleteAtPosition(EditState& s) {
  const std::size_t old_length = s.line.size();
  if (s.position >= old_length) return {};
  s.line.erase(s.position, 1);
  return Changed(s.position, old_length);
}

EditResult DeleteToEnd(EditState& s) {
  const std::size_t old_length = s.line.size();
  if (s.position >= old_length) return {};
  s.line.resize(s.position);
  return Changed(s.position, old_length);
}

EditResult EraseLine(EditState& s) {
  const std::size_t old_length = s.line.size();
  s.position = 0;
  if (old_length == 0) return {};
  s.line.clear();
  return Changed(0, old_length);
}

EditResult MoveRight(EditState& s) {
  if (s.position < s.line.size()) {
    ++s.position;
    return {};
  }
  // At the end of the line, moving right types a blank, which the length limit can refuse.
  return EnterCharacters(s, " ");
}

EditResult Tab(EditState& s) {
  // One to eight blanks, up to the next multiple of 8: position 3 gives 5, position 8 gives 8.
  // With insert off they overwrite the characters there.
  const std::size_t blanks = 8 - s.position % 8;
  return EnterCharacters(s, std::string(blanks, ' '));
}

void MoveLeft(EditState& s) {
  if (s.position > 0) --s.position;
}

void MoveHome(EditState& s) {
  s.position = 0;
}

void MoveEnd(EditState& s) {
  s.position = s.line.size();
}

void WordLeft(EditState& s) {
  // Skips separators, then the word before them: in "ab, cd", position 4 goes to 2, then 0.
  std::size_t p = s.position;
  while (p > 0 && !IsWordCharacter(s.line[p - 1])) --p;
  while (p > 0 && IsWordCharacter(s.line[p - 1])) --p;
  s.position = p;
}

void WordRight(EditState& s) {
  std::size_t p = s.position;
  while (p < s.line.size() && IsWordCharacter(s.line[p])) ++p;
  while (p < s.line.size() && !IsWordCharacter(s.line[p])) ++p;
  s.position = p;
}

EditResult ApplyKey(EditState& s, EditKey key) {
  if (EndsInsert(key.code)) s.insert = false;
  switch (key.code) {
    case EditCode::kCharacter:
      return EnterCharacters(s, std::string(1, static_cast<char>(key.character)));
    case EditCode::kBackspace:
      return Backspace(s);
    case EditCode::kDelete:
      return DeleteAtPosition(s);
    case EditCode::kRight:
      return MoveRight(s);
    case EditCode::kDeleteToEnd:
      return DeleteToEnd(s);
    case EditCode::kEraseLine:
      return EraseLine(s);
    case EditCode::kTab:
      return Tab(s);
    case EditCode::kLeft:
      MoveLeft(s);
      return {};
    case EditCode::kHome:
      MoveHome(s);
      return {};
    case EditCode::kEnd:
      MoveEnd(s);
      return {};
    case EditCode::kWordLeft:
      WordLeft(s);
      return {};
    case EditCode::kWordRight:
      WordRight(s);
      return {};
    case EditCode::kInsert:
      s.insert = !s.insert;
      return {};
    case EditCode::kRefused:
      return EditResult{false, 0, s.line.size(), true};
    case EditCode::kEnter:
    case EditCode::kBreak:
    case EditCode::kToggleKeyLine:
    case EditCode::kLineFeed:
    case EditCode::kIgnored:
    case EditCode::kScreenChanged:
      return {};
  }
  return {};
}

}  // namespace solfara::console
