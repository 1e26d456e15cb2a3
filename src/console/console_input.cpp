// The console's line input: a question's prompt, the line typed and edited on the screen or
// read from redirected input, and the item taken out of it.
#include <string>

#include "console/console.h"
#include "console/control_keys.h"
#include "console/take_item.h"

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
  if (!input_redirected_) return ConsoleKey(machine_.keyboard.ReadKey());
  if (source.ended) return Key{};
  const std::optional<std::uint8_t> byte = machine_.handles.ReadInput();
  if (!byte) {
    source.ended = true;
    return Key{};
  }
  // A NUL byte cannot be typed as a character; it stands for the glyph 254.
  if (*byte == 0) return Key{KeyCode::kCharacter, 254};
  return KeyForCode(*byte);
}

// Only the end of the line may stand in the pending wrap.
void Console::MoveTo(const EditState& s, std::size_t index) {
  if (!EchoOnScreen()) return;
  position_ = CellOf(line_, index, index == s.line.size());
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
  line_ = Reanchored(line_, width_, at, s.position, s.position == s.line.size());
  Redraw(s, 0, s.line.size());
}

// After a width change or a stop the terminal may have moved or reflowed everything: the
// question starts afresh on the row below the cursor, in the new width, over nothing else.
void Console::Restart(const EditState& s, std::string_view prompt) {
  if (!EchoOnScreen()) return;
  position_.reset();
  ScreenLineEnd();  // asks where the cursor is now
  ScreenWrite(prompt);
  const CellPosition start = Position();
  line_ = LinePlace{start.row, start.column, width_};
  Redraw(s, 0, s.line.size());
}

void Console::Redraw(const EditState& s, std::size_t from, std::size_t old_length) {
  if (!EchoOnScreen()) return;
  const int before = scrolls_;
  // Drawing from an index just past a full row starts in that row's pending wrap.
  position_ = CellOf(line_, from, true);
  std::string text = s.line.substr(from);
  if (old_length > s.line.size()) text.append(old_length - s.line.size(), ' ');
  ScreenWrite(text);
  line_ = Scrolled(line_, scrolls_ - before);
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
      if (next) next = ConsoleKey(*next);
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

void Console::Show(const EditState& s, const EditResult& result, Site site) {
  if (result.refused) Beep(site);
  if (result.changed) Redraw(s, result.first_changed, result.old_length);
}

// After each key: the line follows a change of the window, or the terminal after a stop.
void Console::FollowScreen(const EditState& s, std::string_view prompt) {
  const int width = width_;
  const bool resized = SyncSize();
  const bool continued = machine_.screen.Continues() != continues_;
  continues_ = machine_.screen.Continues();
  if (continued || (resized && width_ != width)) {
    Restart(s, prompt);
  } else if (resized) {
    Reanchor(s);
  }
  // The window has a new last row, or a new width of fields: the key line follows it.
  if (resized && key_line_shown_) ShowLastRow();
}

Bytes Console::EditLine(Site site) {
  EditState s;
  // What the row shows before the line: a fresh start draws it again.
  const std::string prompt = output_redirected_ ? std::string() : line_shown_;
  if (EchoOnScreen()) {
    const CellPosition start = Position();
    line_ = LinePlace{start.row, start.column, width_};
  }
  continues_ = machine_.screen.Continues();
  Source source;
  for (;;) {
    const Key key = NextKey(source);
    FollowScreen(s, prompt);
    if (source.ended && !source.pending) {
      MoveTo(s, s.line.size());
      Flush();
      failures_.ReportFailure(FailureCode::kInputPastEndOfFile, site);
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
        WriteStream(s.line, site);
        output_column_ += static_cast<int>(s.line.size());
      }
      return s.line;
    }
    if (key.code == KeyCode::kScreenChanged) {
      // Nothing typed: the screen has been followed above.
    } else if (key.code == KeyCode::kToggleKeyLine) {
      ToggleKeyLine();
    } else if (key.code == KeyCode::kCharacter) {
      Show(s, EnterCharacters(s, Group(source, key.character)), site);
    } else {
      Show(s, ApplyKey(s, key), site);
    }
    MoveTo(s, s.position);
    Flush();
  }
}

// The question's prologue: the terminal claimed, and raw from before the prompt is shown
// until the terminal is next needed in its normal mode, so that keys typed ahead are
// neither echoed by the terminal nor changed by it.
void Console::BeginQuestion() {
  ClaimTerminal();
  SyncSize();
  // A line is edited on the screen from the console position: the dialogue cleared the
  // screen first, else the position is asked when first needed.
  drawing_ = true;
  if (!input_redirected_) machine_.keyboard.Open();
}

// The answer's line end; with only standard output redirected, the screen's too.
void Console::EndAnswer(Site site) {
  LineEnd(site);
  if (output_redirected_ && !input_redirected_) ScreenLineEnd();
}

Bytes Console::ReadItem(std::string_view prompt, Site site) {
  BeginQuestion();
  for (;;) {
    WritePlain(prompt, site);
    WritePlain("? ", site);
    Flush();
    const Bytes line = EditLine(site);
    EndAnswer(site);
    if (const std::optional<std::string_view> item = TakeItem(line)) {
      if (std::optional<Bytes> text = machine_.host.MakeText(*item)) {
        ShowCursor();
        return *std::move(text);
      }
      // No room for the item's text: its failure is written, and the question asked again.
      LineEnd(site);
      WritePlain(FailureMessage(FailureCode::kOutOfStringSpace), site);
    }
    // Sent with the question asked again, in one write.
    LineEnd(site);
    WritePlain(kRedo, site);
    LineEnd(site);
  }
}

Bytes Console::ReadLine(std::string_view prompt, Site site) {
  BeginQuestion();
  WritePlain(prompt, site);
  Flush();
  Bytes line = EditLine(site);
  EndAnswer(site);
  ShowCursor();  // the line end goes out with the next question
  return line;
}

}  // namespace solfara::console
