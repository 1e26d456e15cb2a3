#include "console/line_reader.h"

#include <optional>
#include <string>
#include <utility>

#include "console/pc_keys.h"

namespace solfara::console {

namespace {

constexpr std::string_view kRedo = "Redo from start";
constexpr std::size_t kMaxGroup = 16;  // the most characters taken as having arrived together

}  // namespace

LineReader::LineReader(platform::Machine& machine, Output& output, Failures& failures,
                       TextStorage texts)
    : machine_(machine),
      output_(output),
      pen_(output.Pen()),
      failures_(failures),
      texts_(texts),
      input_redirected_(!machine.handles.InputIsConsole()) {}

void LineReader::Send() {
  failures_.ReportAny(output_.Flush());
}

struct LineReader::Source {
  std::optional<EditKey> pending;  // read ahead while gathering characters that arrived together
  bool ended = false;              // redirected standard input has no more bytes
};

EditKey LineReader::NextKey(Source& source) {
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
std::string LineReader::Group(Source& source, std::uint8_t first) {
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

void LineReader::Show(const EditState& s, const EditResult& result, Site site) {
  if (result.refused) output_.Beep(site);
  if (result.changed) pen_.Redraw(s, result.first_changed, result.old_length);
}

// The ends of the line: Enter gives it; a break, or redirected input that has no more,
// ends the program there with the line shown whole.
bool LineReader::EndLine(const EditState& s, EditKey key, bool input_ended, Site site) {
  if (input_ended) {
    pen_.MoveTo(s, s.line.size());
    Send();
    failures_.ReportFailure(FailureCode::kInputPastEndOfFile, site);
  }
  if (key.code == EditCode::kBreak) {
    pen_.MoveTo(s, s.line.size());
    pen_.KeepInWindow();
    Send();
    failures_.ReportBreak();
  }
  if (key.code != EditCode::kEnter) return false;
  pen_.MoveTo(s, s.position);
  pen_.KeepInWindow();
  return true;
}

Bytes LineReader::EditLine(Site site) {
  EditState s;
  output_.BeginAnswer();
  Source source;
  for (;;) {
    const EditKey key = NextKey(source);
    output_.FollowScreen(s);
    if (EndLine(s, key, source.ended && !source.pending, site)) return s.line;
    if (key.code == EditCode::kScreenChanged) {
      // Nothing typed: the screen has been followed above.
    } else if (key.code == EditCode::kToggleKeyLine) {
      output_.ToggleKeyLine();
      Send();
    } else if (key.code == EditCode::kCharacter) {
      Show(s, EnterCharacters(s, Group(source, key.character)), site);
    } else {
      Show(s, ApplyKey(s, key), site);
    }
    pen_.MoveTo(s, s.position);
    Send();
  }
}

// Raw from before the prompt is shown until the terminal is next needed in its normal mode,
// so that keys typed ahead are neither echoed by the terminal nor changed by it.
void LineReader::BeginQuestion() {
  output_.BeginQuestion();
  if (!input_redirected_) machine_.keyboard.Open();
}

Bytes LineReader::ReadItem(std::string_view prompt, Site site) {
  BeginQuestion();
  for (;;) {
    output_.Write(prompt, site);
    output_.Write("? ", site);
    Send();
    const Bytes line = EditLine(site);
    output_.EndAnswer(line, site);
    if (const std::optional<std::string_view> item = TakeItem(line)) {
      if (std::optional<Bytes> text = texts_.MakeText(*item)) {
        pen_.ShowCursor();
        return *std::move(text);
      }
      // No room for the item's text: its failure is written, and the question asked again.
      output_.LineEnd(site);
      output_.Write(FailureMessage(FailureCode::kOutOfStringSpace), site);
    }
    // Sent with the question asked again, in one write.
    output_.LineEnd(site);
    output_.Write(kRedo, site);
    output_.LineEnd(site);
  }
}

Bytes LineReader::ReadLine(std::string_view prompt, Site site) {
  BeginQuestion();
  output_.Write(prompt, site);
  Send();
  Bytes line = EditLine(site);
  output_.EndAnswer(line, site);
  pen_.ShowCursor();  // the line end goes out with the next question
  return line;
}

}  // namespace solfara::console
