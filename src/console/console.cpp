#include "console/console.h"

#include <algorithm>
#include <string>

#include "console/control_keys.h"
#include "console/number_text.h"
#include "console/take_item.h"

namespace solfara::console {

using platform::Key;
using platform::KeyCode;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNoFitLength = 256;  // items this long always start on a new line
constexpr std::string_view kRedo = "Redo from start";

}  // namespace

Console::Console(platform::Machine& machine, Failures& failures)
    : machine_(machine),
      failures_(failures),
      input_redirected_(!machine.handles.InputIsConsole()),
      output_redirected_(!machine.handles.OutputIsConsole()) {}

Console::Sink Console::SinkNow() const {
  if (output_redirected_ || !machine_.screen.Foreground()) return Sink::kOutput;
  return drawing_ ? Sink::kScreen : Sink::kTerminal;
}

bool Console::Plain() const {
  return SinkNow() != Sink::kScreen;
}

bool Console::Interactive() const {
  return !input_redirected_ && !output_redirected_ && machine_.screen.Foreground();
}

void Console::ClaimTerminal() {
  if (!(input_redirected_ && output_redirected_)) machine_.screen.WaitForeground();
}

bool Console::SyncSize() {
  const int width = machine_.screen.Width();
  const int height = std::max(2, machine_.screen.Height());
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  // The terminal has put its cursor somewhere in the new window: ask again when it matters.
  position_.reset();
  return true;
}

// Output that only prints to a redirected standard output, with no position kept on the
// screen, depends on the window only where an item may not fit on its line: only then is the
// window asked, so that such output leaves the terminal alone.
void Console::SyncSizeToPrint(bool item) {
  if (!output_redirected_ || position_ || (item && output_column_ != 1)) SyncSize();
}

// The position is asked of the terminal only when something is about to depend on it.
CellPosition& Console::Position() {
  if (!position_) {
    CellPosition p = machine_.screen.ReadCursor();  // always on the screen
    if (p.row == height_) {
      // Row H lies below the window: output starts in the same column of the row above.
      machine_.screen.ScrollWindow();
      ++scrolls_;
      p.row = height_ - 1;
    }
    position_ = p;
  }
  return *position_;
}

void Console::ScreenNextRow() {
  CellPosition& p = Position();
  if (p.row >= height_ - 1) {
    machine_.screen.ScrollWindow();
    ++scrolls_;
    p.row = height_ - 1;
  } else {
    ++p.row;
  }
}

void Console::ScreenLineEnd() {
  line_shown_.clear();
  Position().column = 1;
  ScreenNextRow();
}

void Console::ScreenWrite(std::string_view text) {
  line_shown_ += text;
  std::size_t i = 0;
  while (i < text.size()) {
    if (Position().column == width_ + 1) ScreenLineEnd();
    CellPosition& p = Position();
    const std::size_t n =
        std::min(text.size() - i, static_cast<std::size_t>(width_ - p.column + 1));
    // Rows of a long line above the window have scrolled away: only its last rows show.
    if (p.row >= 1) machine_.screen.PutText(p, text.substr(i, n));
    p.column += static_cast<int>(n);
    i += n;
  }
}

void Console::KeepInWindow() {
  if (position_) position_->row = std::clamp(position_->row, 1, height_ - 1);
}

void Console::ShowCursor() {
  if (!position_) return;
  machine_.screen.MoveCursor(
      {std::clamp(position_->row, 1, height_), std::min(position_->column, width_)});
}

void Console::Flush() {
  ShowCursor();
  machine_.screen.Flush();
  SendOutput();
}

// Text in the stream form: printed on the terminal where its cursor stands, or collected for
// standard output until the next flush, so that each change goes out as one write.
void Console::WriteStream(std::string_view bytes, Site site) {
  if (bytes.empty()) return;  // an empty prompt or answer: nothing to write
  if (SinkNow() == Sink::kTerminal) {
    machine_.screen.Print(bytes);
    return;
  }
  if (pending_.empty()) pending_site_ = site;
  pending_ += bytes;
}

void Console::SendOutput() {
  if (pending_.empty()) return;
  const platform::FileStatus status = machine_.handles.WriteOutput(pending_);
  pending_.clear();
  // A device error on redirected output is the failure of the print whose bytes met it first.
  if (status.error == platform::FileError::kCritical) {
    failures_.ReportFailure(CriticalFailureCode(status.critical), pending_site_);
  }
}

void Console::LineEnd(Site site) {
  if (Plain()) {
    WriteStream(kLineEnd, site);
    output_column_ = 1;
  } else {
    ScreenLineEnd();
  }
}

void Console::WritePlain(std::string_view text, Site site) {
  if (Plain()) {
    WriteStream(text, site);
    output_column_ += static_cast<int>(text.size());
  } else {
    ScreenWrite(text);
  }
}

void Console::PrintItem(std::string_view item, Site site) {
  const auto n = static_cast<int>(item.size());
  const int c = Plain() ? output_column_ : Position().column;
  const int room = width_ - (c - 1);
  if (c != 1 && (room < 0 || n > room || item.size() >= kNoFitLength)) LineEnd(site);
  WritePlain(item, site);
}

void Console::PrintText(std::string_view text, Site site) {
  SyncSizeToPrint(true);
  PrintItem(text, site);
  ShowCursor();  // sent with whatever comes next, in one write
}

void Console::PrintLine(std::string_view text, Site site) {
  SyncSizeToPrint(!text.empty());
  if (!text.empty()) PrintItem(text, site);
  LineEnd(site);
  ShowCursor();
}

void Console::PrintNumber(float value, Site site) {
  SyncSizeToPrint(true);
  PrintItem(NumberText(value), site);
  ShowCursor();  // sent with whatever comes next, in one write
}

void Console::NewLine(Site site) {
  SyncSizeToPrint(false);
  LineEnd(site);
  ShowCursor();  // sent with whatever comes next, in one write
}

void Console::Beep(Site site) {
  if (Plain()) {
    WriteStream("\a", site);
  } else {
    machine_.screen.Bell();
  }
}

void Console::ShowLastRow() {
  machine_.screen.BlankRow(height_);
  if (!key_line_shown_) return;
  std::string text;
  for (int key = 1; key <= width_ / 8; ++key) {
    std::string field = std::to_string(key);
    field.resize(8, ' ');
    text += field;
  }
  machine_.screen.PutText({height_, 1}, text);
}

void Console::ClearScreen() {
  ClaimTerminal();
  SendOutput();
  SyncSize();
  for (int row = 1; row < height_; ++row) machine_.screen.BlankRow(row);
  ShowLastRow();
  // From here on the screen is drawn from a known position: the dialogue's.
  drawing_ = true;
  position_ = CellPosition{1, 1};
  line_shown_.clear();
  ShowCursor();  // the first question goes out with the clearing
}

void Console::ToggleKeyLine() {
  SyncSize();
  key_line_shown_ = !key_line_shown_;
  ShowLastRow();
  Flush();
}

void Console::HandOverCursor() {
  machine_.keyboard.Close();
  Flush();
  machine_.screen.HandOver();
}

void Console::RetakeCursor() {
  machine_.screen.Retake();
  // What follows a command is printed where it left the cursor, without asking where that is.
  position_.reset();
  line_shown_.clear();
}

void Console::DirectOutput(std::string_view text) {
  SyncSizeToPrint(false);
  if (SinkNow() == Sink::kTerminal) {
    machine_.screen.Print(text);
    machine_.screen.Flush();
    return;
  }
  if (Plain()) {
    // Behind what was still collected, in the same write; a report cannot fail.
    pending_ += text;
    (void)machine_.handles.WriteOutput(pending_);
    pending_.clear();
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r') {
      Position().column = 1;
      line_shown_.clear();
      ++i;
    } else if (c == '\n') {
      ScreenNextRow();
      ++i;
    } else if (c == '\a') {
      machine_.screen.Bell();
      ++i;
    } else {
      const std::size_t end = text.find_first_of("\r\n\a", i);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      ScreenWrite(text.substr(i, stop - i));
      i = stop;
    }
  }
  Flush();
}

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
