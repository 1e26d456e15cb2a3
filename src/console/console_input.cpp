#include <algorithm>
#include <string>

#include "console/console.h"
#include "platform/keys.h"

namespace solfara::console {

using platform::Key;
using platform::KeyCode;

namespace {

constexpr std::string_view kRedo = "Redo from start";

}  // namespace

struct Console::Source {
  std::optional<Key> pending;  // read ahead while gathering characters that arrived together
  bool ended = false;          // redirected standard input has no more bytes
};

Key Console::NextKey(Source& source) {
  if (source.pending) {
    const Key key = *source.pending;
    source.pending.reset();
    return key;
  }
  if (!input_redirected_) return machine_.keyboard.ReadKey();
  if (source.ended) return Key{};
  const std::optional<std::uint8_t> byte = machine_.handles.ReadInput();
  if (!byte) {
    source.ended = true;
    return Key{};
  }
  // A NUL byte cannot be typed as a character; it stands for the glyph 254.
  if (*byte == 0) return Key{KeyCode::kCharacter, 254};
  return platform::KeyForCode(*byte);
}

// Where drawing from character index starts (wrapped: in the pending wrap of the row above),
// or, for the cursor, the cell of that character: only the end of the line may stand in the
// pending wrap.
CellPosition Console::PlaceOf(std::size_t index, bool wrapped) const {
  const int offset = line_column_ - 1 + static_cast<int>(index);
  if (wrapped && offset > 0 && offset % width_ == 0) {
    return {line_row_ + offset / width_ - 1, width_ + 1};
  }
  return {line_row_ + offset / width_, offset % width_ + 1};
}

void Console::MoveTo(const EditState& s, std::size_t index) {
  if (!EchoOnScreen()) return;
  position_ = PlaceOf(index, index == s.line.size());
}

// After a resize mid-line the line is drawn again from where the terminal put the cursor,
// which stands on the cell of the edit position.
void Console::Reanchor(const EditState& s) {
  if (!EchoOnScreen()) return;
  CellPosition at = machine_.screen.ReadCursor();
  if (at.row == height_) {
    // The terminal moved the line onto the last row: everything goes up one, the line too.
    machine_.screen.ScrollScreen();
    at.row = height_ - 1;
  }
  position_ = at;
  line_column_ = std::min(line_column_, width_);
  // The rows of the line above the edit position; the end of the line may stand in the
  // pending wrap of the row before.
  const int offset = line_column_ - 1 + static_cast<int>(s.position);
  const bool pending = s.position == s.line.size() && offset > 0 && offset % width_ == 0;
  line_row_ = at.row - offset / width_ + (pending ? 1 : 0);
  Redraw(s, 0, s.line.size());
}

void Console::Redraw(const EditState& s, std::size_t from, std::size_t old_length) {
  if (!EchoOnScreen()) return;
  const int before = scrolls_;
  position_ = PlaceOf(from, true);
  std::string text = s.line.substr(from);
  if (old_length > s.line.size()) text.append(old_length - s.line.size(), ' ');
  ScreenWrite(text);
  line_row_ -= scrolls_ - before;
}

// Characters that arrived together with the first: the keys already typed ahead, or a run
// of redirected bytes, up to the next key that is no character. That one is kept for later.
std::string Console::Group(Source& source, std::uint8_t first) {
  std::string group(1, static_cast<char>(first));
  while (group.size() < kMaxGroup) {
    std::optional<Key> next;
    if (input_redirected_) {
      const Key k = NextKey(source);
      if (!source.ended) next = k;
    } else {
      next = machine_.keyboard.PollKey();
    }
    if (!next) break;
    if (next->code != KeyCode::kCharacter) {
      source.pending = next;
      break;
    }
    group += static_cast<char>(next->character);
  }
  return group;
}

void Console::Show(const EditState& s, const EditResult& result) {
  if (result.refused) Beep(site_);
  if (result.changed) Redraw(s, result.first_changed, result.old_length);
}

Bytes Console::EditLine() {
  EditState s;
  if (EchoOnScreen()) {
    const CellPosition start = Position();
    line_row_ = start.row;
    line_column_ = start.column;
  }
  OpenKeyboard();
  Source source;
  for (;;) {
    const Key key = NextKey(source);
    if (SyncSize()) Reanchor(s);
    if (source.ended && !source.pending) {
      MoveTo(s, s.line.size());
      Flush();
      failures_.ReportFailure(FailureCode::kInputPastEndOfFile, site_);
    }
    if (key.code == KeyCode::kBreak) {
      MoveTo(s, s.line.size());
      KeepInWindow();
      Flush();
      failures_.ReportBreak();
    }
    if (key.code == KeyCode::kEnter) {
      MoveTo(s, s.position);
      KeepInWindow();
      if (output_redirected_) {
        WriteRedirected(s.line);
        output_column_ += static_cast<int>(s.line.size());
      }
      Flush();
      return s.line;
    }
    if (key.code == KeyCode::kToggleKeyLine) {
      ToggleKeyLine();
    } else if (key.code == KeyCode::kCharacter) {
      Show(s, EnterCharacters(s, Group(source, key.character)));
    } else {
      Show(s, ApplyKey(s, key));
    }
    MoveTo(s, s.position);
    Flush();
  }
}

void Console::OpenKeyboard() {
  // Raw from before the prompt is shown until the terminal is next needed in its normal
  // mode, so that keys typed ahead are neither echoed by the terminal nor changed by it.
  if (!input_redirected_) machine_.keyboard.Open();
}

Bytes Console::ReadItem(std::string_view prompt, Site site) {
  site_ = site;
  ClaimTerminal();
  Settle();
  OpenKeyboard();
  for (;;) {
    WritePlain(prompt);
    WritePlain("? ");
    Flush();
    const Bytes line = EditLine();
    LineEnd();
    if (output_redirected_ && !input_redirected_) ScreenLineEnd();
    if (const std::optional<std::string_view> item = TakeItem(line)) {
      if (std::optional<Bytes> text = machine_.host.MakeText(*item)) {
        Flush();
        return *std::move(text);
      }
      // No room for the item's text: its failure is written, and the question asked again.
      LineEnd();
      WritePlain(FailureMessage(FailureCode::kOutOfStringSpace));
    }
    LineEnd();
    WritePlain(kRedo);
    LineEnd();
    Flush();
  }
}

Bytes Console::ReadLine(std::string_view prompt, Site site) {
  site_ = site;
  ClaimTerminal();
  Settle();
  OpenKeyboard();
  WritePlain(prompt);
  Flush();
  Bytes line = EditLine();
  LineEnd();
  if (output_redirected_ && !input_redirected_) ScreenLineEnd();
  Flush();
  return line;
}

}  // namespace solfara::console
