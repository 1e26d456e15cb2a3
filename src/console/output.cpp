#include "console/output.h"

#include <string>

#include "console/number_text.h"

namespace solfara::console {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNoFitLength = 256;  // items this long always start on a new line

}  // namespace

Output::Output(platform::Machine& machine)
    : machine_(machine),
      input_redirected_(!machine.handles.InputIsConsole()),
      output_redirected_(!machine.handles.OutputIsConsole()),
      uses_terminal_(!(input_redirected_ && output_redirected_)),
      pen_(machine.screen, uses_terminal_) {}

// The one place that decides where output goes; each operation below has its screen form and
// its stream form side by side.
Output::Sink Output::SinkNow() const {
  if (output_redirected_ || !machine_.screen.Foreground()) return Sink::kOutput;
  return drawing_ ? Sink::kScreen : Sink::kTerminal;
}

bool Output::Interactive() const {
  return !input_redirected_ && SinkNow() != Sink::kOutput;
}

void Output::ClaimTerminal() {
  if (uses_terminal_) machine_.screen.WaitForeground();
}

Sent Output::Flush() {
  pen_.ShowCursor();
  machine_.screen.Flush();
  return SendOutput();
}

// Bytes in the stream form: printed on the terminal where its cursor stands, or collected for
// standard output until the next flush, so that each change goes out as one write.
void Output::Stream(Sink sink, std::string_view bytes, Site site) {
  if (bytes.empty()) return;  // an empty prompt or answer: nothing to write
  if (sink == Sink::kTerminal) {
    machine_.screen.Print(bytes);
    return;
  }
  if (pending_.empty()) pending_site_ = site;
  pending_ += bytes;
}

Sent Output::SendOutput() {
  if (pending_.empty()) return {};
  const platform::FileStatus status = machine_.handles.WriteOutput(pending_);
  pending_.clear();
  // A device error on redirected output is the failure of the print whose bytes met it first.
  if (status.error == platform::FileError::kCritical) {
    return Failure{failures::CriticalFailureCode(status.critical), pending_site_};
  }
  return {};
}

void Output::LineEnd(Site site) {
  const Sink sink = SinkNow();
  if (sink == Sink::kScreen) {
    pen_.LineEnd();
    return;
  }
  Stream(sink, kLineEnd, site);
  output_column_ = 1;
}

void Output::Write(std::string_view text, Site site) {
  const Sink sink = SinkNow();
  if (sink == Sink::kScreen) {
    pen_.Write(text);
    return;
  }
  Stream(sink, text, site);
  output_column_ += static_cast<int>(text.size());
}

void Output::Beep(Site site) {
  const Sink sink = SinkNow();
  if (sink == Sink::kScreen) {
    machine_.screen.Bell();
    return;
  }
  Stream(sink, "\a", site);
}

void Output::PrintItem(std::string_view item, Site site) {
  const auto n = static_cast<int>(item.size());
  const int c = SinkNow() == Sink::kScreen ? pen_.Position().column : output_column_;
  const int room = pen_.Width() - (c - 1);
  if (c != 1 && (room < 0 || n > room || item.size() >= kNoFitLength)) LineEnd(site);
  Write(item, site);
}

// Output that only prints, where the terminal's cursor stands or to a redirected standard
// output, with no position kept on the screen, depends on the window only where an item may
// not fit on its line: only then is the window asked, so that such output leaves the terminal
// alone. What is drawn on the screen from the console position follows the window at every
// print.
void Output::SyncSizeToPrint(bool item) {
  if ((drawing_ && !output_redirected_) || pen_.Placed() || (item && output_column_ != 1)) {
    pen_.SyncSize();
  }
}

void Output::PrintText(std::string_view text, Site site) {
  SyncSizeToPrint(true);
  PrintItem(text, site);
  pen_.ShowCursor();  // sent with whatever comes next, in one write
}

void Output::PrintLine(std::string_view text, Site site) {
  SyncSizeToPrint(!text.empty());
  if (!text.empty()) PrintItem(text, site);
  LineEnd(site);
  pen_.ShowCursor();
}

void Output::PrintNumber(float value, Site site) {
  SyncSizeToPrint(true);
  PrintItem(NumberText(value), site);
  pen_.ShowCursor();  // sent with whatever comes next, in one write
}

void Output::NewLine(Site site) {
  SyncSizeToPrint(false);
  LineEnd(site);
  pen_.ShowCursor();  // sent with whatever comes next, in one write
}

void Output::ShowLastRow() {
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

Sent Output::ClearScreen() {
  ClaimTerminal();
  if (Sent failed = SendOutput()) return failed;
  pen_.SyncSize();
  for (int row = 1; row < pen_.Height(); ++row) machine_.screen.BlankRow(row);
  ShowLastRow();
  // From here on the screen is drawn from a known position: the dialogue's.
  drawing_ = true;
  pen_.Home();
  pen_.ShowCursor();  // the first question goes out with the clearing
  return {};
}

void Output::ToggleKeyLine() {
  pen_.SyncSize();
  key_line_shown_ = !key_line_shown_;
  ShowLastRow();
}

Sent Output::HandOverCursor() {
  machine_.keyboard.Close();
  if (Sent failed = Flush()) return failed;
  machine_.screen.HandOver();
  return {};
}

void Output::RetakeCursor() {
  machine_.screen.Retake();
  // What follows a command is printed where it left the cursor, without asking where that is.
  pen_.Forget();
}

Sent Output::DirectOutput(std::string_view text) {
  SyncSizeToPrint(false);
  switch (SinkNow()) {
    case Sink::kTerminal:
      machine_.screen.Print(text);
      machine_.screen.Flush();
      return {};
    case Sink::kOutput:
      // Behind what was still collected, and joined to nothing, so that a report takes no
      // memory; a report cannot fail.
      if (!pending_.empty()) (void)machine_.handles.WriteOutput(pending_);
      pending_.clear();
      (void)machine_.handles.WriteOutput(text);
      return {};
    case Sink::kScreen:
      break;
  }
  pen_.DrawRaw(text);
  return Flush();
}

// The question's prologue: the terminal claimed, and the line is edited on the screen from the
// console position: the dialogue cleared the screen first, else the position is asked when
// first needed.
void Output::BeginQuestion() {
  ClaimTerminal();
  pen_.SyncSize();
  drawing_ = true;
}

// The prompt stands on the row the line begins on, unless it went to redirected standard
// output.
void Output::BeginAnswer() {
  pen_.BeginLine(!output_redirected_);
}

void Output::FollowScreen(const EditState& s) {
  const int width = pen_.Width();
  const bool resized = pen_.SyncSize();
  pen_.Follow(s, resized, pen_.Width() != width);
  // The window has a new last row, or a new width of fields: the key line follows it.
  if (resized && key_line_shown_) ShowLastRow();
}

// Redirected standard output holds the prompt, and the answer behind it; with only standard
// output redirected, the screen showed the line as it was typed, and ends it too.
void Output::EndAnswer(std::string_view line, Site site) {
  if (output_redirected_) {
    Stream(Sink::kOutput, line, site);
    output_column_ += static_cast<int>(line.size());
  }
  LineEnd(site);
  if (output_redirected_ && !input_redirected_) pen_.LineEnd();
}

}  // namespace solfara::console
