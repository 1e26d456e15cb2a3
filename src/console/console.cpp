#include "console/console.h"

#include <optional>
#include <string>

#include "console/number_text.h"
#include "console/pc_keys.h"
#include "console/take_item.h"

namespace solfara::console {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNoFitLength = 256;  // items this long always start on a new line
constexpr std::string_view kRedo = "Redo from start";
constexpr std::size_t kMaxGroup = 16;  // the most characters taken as having arrived together

}  // namespace

Console::Console(platform::Machine& machine, Failures& failures)
    : machine_(machine),
      failures_(failures),
      input_redirected_(!machine.handles.InputIsConsole()),
      output_redirected_(!machine.handles.OutputIsConsole()),
      pen_(machine.screen, EchoOnScreen()) {}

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

void Console::Flush() {
  pen_.ShowCursor();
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
    failures_.ReportFailure(failures::CriticalFailureCode(status.critical), pending_site_);
  }
}

void Console::LineEnd(Site site) {
  if (Plain()) {
    WriteStream(kLineEnd, site);
    output_column_ = 1;
  } else {
    pen_.LineEnd();
  }
}

void Console::WritePlain(std::string_view text, Site site) {
  if (Plain()) {
    WriteStream(text, site);
    output_column_ += static_cast<int>(text.size());
  } else {
    pen_.Write(text);
  }
}

void Console::PrintItem(std::string_view item, Site site) {
  const auto n = static_cast<int>(item.size());
  const int c = Plain() ? output_column_ : pen_.Position().column;
  const int room = pen_.Width() - (c - 1);
  if (c != 1 && (room < 0 || n > room || item.size() >= kNoFitLength)) LineEnd(site);
  WritePlain(item, site);
}

// Output that only prints to a redirected standard output, with no position kept on the
// screen, depends on the window only where an item may not fit on its line: only then is the
// window asked, so that such output leaves the terminal alone.
void Console::SyncSizeToPrint(bool item) {
  if (!output_redirected_ || pen_.Placed() || (item && output_column_ != 1)) pen_.SyncSize();
}

void Console::PrintText(std::string_view text, Site site) {
  SyncSizeToPrint(true);
  PrintItem(text, site);
  pen_.ShowCursor();  // sent with whatever comes next, in one write
}

void Console::PrintLine(std::string_view text, Site site) {
  SyncSizeToPrint(!text.empty());
  if (!text.empty()) PrintItem(text, site);
  LineEnd(site);
  pen_.ShowCursor();
}

void Console::PrintNumber(float value, Site site) {
  SyncSizeToPrint(true);
  PrintItem(NumberText(value), site);
  pen_.ShowCursor();  // sent with whatever comes next, in one write
}

void Console::NewLine(Site site) {
  SyncSizeToPrint(false);
  LineEnd(site);
  pen_.ShowCursor();  // sent with whatever comes next, in one write
}

void Console::Beep(Site site) {
  if (Plain()) {
    WriteStream("\a", site);
  } else {
    machine_.screen.Bell();
  }
}

void Console::ShowLastRow() {
  machine_.screen.BlankRow(pen_.Height());
  if (!key_line_shown_) return;
  std::string text;
  for (int key = 1; key <= pen_.Width() / 8; ++key) {
    std::string field = std::to_string(key);
    field.resize(8, ' ');
    text += field;
  }
  machine_.screen.PutText({pen_.Height(), 1}, text);
}

void Console::ClearScreen() {
  ClaimTerminal();
  SendOutput();
  pen_.SyncSize();
  for (int row = 1; row < pen_.Height(); ++row) machine_.screen.BlankRow(row);
  ShowLastRow();
  // From here on the screen is drawn from a known position: the dialogue's.
  drawing_ = true;
  pen_.Home();
  pen_.ShowCursor();  // the first question goes out with the clearing
}

void Console::ToggleKeyLine() {
  pen_.SyncSize();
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
  pen_.Forget();
}

void Console::DirectOutput(std::string_view text) {
  SyncSizeToPrint(false);
  if (SinkNow() == Sink::kTerminal) {
    machine_.screen.Print(text);
    machine_.screen.Flush();
    return;
  }
  if (Plain()) {
    // Behind what was still collected, and joined to nothing, so that a report takes no
    // memory; a report cannot fail.
    if (!pending_.empty()) (void)machine_.handles.WriteOutput(pending_);
    pending_.clear();
    (void)machine_.handles.WriteOutput(text);
    return;
  }
  pen_.DrawRaw(text);
  Flush();
}

struct Console::Source {
  std::optional<EditKey> pending;  // read ahead while gathering characters that arrived together
  bool ended = false;              // redirected standard input has no more bytes
};

EditKey Console::NextKey(Source& source) {
  if (source.pending) {
    const EditKey key = *source.pending;
    source.pending.reset();
    return key;
  }
  if (!input_redirected_) return ConsoleKey(machine_.keyboard.ReadKey());
  if (source.ended) return EditKey{};
  const std::optional<std::uint8_t> byte = machine_.handles.ReadInput();
  if (!byte) {
    source.ended = true;
    return EditKey{};
  }
  // A NUL byte cannot be typed as a character; it stands for the glyph 254.
  if (*byte == 0) return EditKey{EditCode::kCharacter, 254};
  return KeyForCode(*byte);
}

// Characters that arrived together with the first: the keys already typed ahead, or a run
// of redirected bytes, up to the next key that is no character. That one is kept for later.
std::string Console::Group(Source& source, std::uint8_t first) {
  std::string group(1, static_cast<char>(first));
  while (group.size() < kMaxGroup) {
    std::optional<EditKey> next;
    if (input_redirected_) {
      const EditKey k = NextKey(source);
      if (!source.ended) next = k;
    } else {
      const std::optional<platform::Key> polled = machine_.keyboard.PollKey();
      if (polled) next = ConsoleKey(*polled);
    }
    if (!next) break;
    if (next->code != EditCode::kCharacter) {
      source.pending = next;
      break;
    }
    group += static_cast<char>(next->character);
  }
  return group;
}

void Console::Show(const EditState& s, const EditResult& result, Site site) {
  if (result.refused) Beep(site);
  if (result.changed) pen_.Redraw(s, result.first_changed, result.old_length);
}

// After each key wait: a new window size or a continue of the program moves the line.
void Console::FollowScreen(const EditState& s) {
  const int width = pen_.Width();
  const bool resized = pen_.SyncSize();
  pen_.Follow(s, resized, pen_.Width() != width);
  // The window has a new last row, or a new width of fields: the key line follows it.
  if (resized && key_line_shown_) ShowLastRow();
}

// The ends of the line: Enter gives it; a break, or redirected input that has no more,
// ends the program there with the line shown whole.
bool Console::EndLine(const EditState& s, EditKey key, bool input_ended, Site site) {
  if (input_ended) {
    pen_.MoveTo(s, s.line.size());
    Flush();
    failures_.ReportFailure(FailureCode::kInputPastEndOfFile, site);
  }
  if (key.code == EditCode::kBreak) {
    pen_.MoveTo(s, s.line.size());
    pen_.KeepInWindow();
    Flush();
    failures_.ReportBreak();
  }
  if (key.code != EditCode::kEnter) return false;
  pen_.MoveTo(s, s.position);
  pen_.KeepInWindow();
  if (output_redirected_) {
    WriteStream(s.line, site);
    output_column_ += static_cast<int>(s.line.size());
  }
  return true;
}

Bytes Console::EditLine(Site site) {
  EditState s;
  pen_.BeginLine(!output_redirected_);
  Source source;
  for (;;) {
    const EditKey key = NextKey(source);
    FollowScreen(s);
    if (EndLine(s, key, source.ended && !source.pending, site)) return s.line;
    if (key.code == EditCode::kScreenChanged) {
      // Nothing typed: the screen has been followed above.
    } else if (key.code == EditCode::kToggleKeyLine) {
      ToggleKeyLine();
    } else if (key.code == EditCode::kCharacter) {
      Show(s, EnterCharacters(s, Group(source, key.character)), site);
    } else {
      Show(s, ApplyKey(s, key), site);
    }
    pen_.MoveTo(s, s.position);
    Flush();
  }
}

// The question's prologue: the terminal claimed, and raw from before the prompt is shown
// until the terminal is next needed in its normal mode, so that keys typed ahead are
// neither echoed by the terminal nor changed by it.
void Console::BeginQuestion() {
  ClaimTerminal();
  pen_.SyncSize();
  // A line is edited on the screen from the console position: the dialogue cleared the
  // screen first, else the position is asked when first needed.
  drawing_ = true;
  if (!input_redirected_) machine_.keyboard.Open();
}

// The answer's line end; with only standard output redirected, the screen's too.
void Console::EndAnswer(Site site) {
  LineEnd(site);
  if (output_redirected_ && !input_redirected_) pen_.LineEnd();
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
      if (std::optional<Bytes> text = MakeText(machine_.host, *item)) {
        pen_.ShowCursor();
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
  pen_.ShowCursor();  // the line end goes out with the next question
  return line;
}

}  // namespace solfara::console
