#include "platform/posix/posix_terminal.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/cp437.h"
#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_signals.h"

namespace solfara::platform {
namespace {

constexpr std::string_view kCursorQuestion = "\x1b[6n";

// LC_ALL, else LC_CTYPE, else LANG, in a locale object of its own: the program's locale
// stays "C". None when the C library found no memory for the object.
std::optional<bool> LocaleIsUtf8() {
  const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) {
    if (errno == ENOMEM) return std::nullopt;
    return false;  // a locale the system does not have is "C"
  }
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, user), "UTF-8") == 0;
  ::freelocale(user);
  return utf8;
}

}  // namespace

PosixTerminal::PosixTerminal(bool input_is_terminal, bool output_is_terminal)
    : tty_(input_is_terminal, output_is_terminal) {}

PosixTerminal::~PosixTerminal() {
  Restore();
}

bool PosixTerminal::Foreground() const {
  return tty_.Foreground();
}

bool PosixTerminal::WaitForeground() {
  const int fd = tty_.ScreenFd();
  return fd >= 0 && tty_.AwaitForeground(fd);
}

// After a continue the terminal is as the program had it again (raw mode, the scroll region,
// auto-wrap off) before anything is drawn or read; in the background it waits for "fg".
void PosixTerminal::Resume() {
  const int continues = platform::Continues();
  if (continues == retaken_continues_ || !Foreground()) return;
  retaken_continues_ = continues;
  tty_.TakeRawAgain();
  const FixedSequences again = model_.TakeAgain();
  if (!again.empty()) WriteAll(tty_.ScreenFd(), again.View().data(), again.View().size());
}

// A window change goes to the model before it draws.
void PosixTerminal::UpdateSize() {
  if (tty_.TakeResize()) model_.Resize(tty_.Width(), tty_.Rows());
}

int PosixTerminal::Width() const {
  return tty_.Width();
}

int PosixTerminal::Height() const {
  return std::max(tty_.Rows(), 2);
}

int PosixTerminal::Continues() const {
  return platform::Continues();
}

// After a stop the shell had the terminal: where the cursor is, and the scroll region, are
// its business until they are asked and set again. Taken again already since this continue,
// the terminal has the program's scroll region and auto-wrap, which its end must give back
// even when the cursor's position cannot be had.
void PosixTerminal::NoteContinue() {
  const int continues = platform::Continues();
  if (continues == seen_continues_) return;
  seen_continues_ = continues;
  if (continues == retaken_continues_) {
    model_.ForgetCursor();
  } else {
    Forget();
  }
}

// The terminal is another program's, or was: the model forgets it, and a stop no longer waits
// for it.
void PosixTerminal::Forget() {
  model_.Forget();
  tty_.ScreenOwned(false);
}

// Takes what the model says a drawing needs; a stop waits while the terminal is the program's.
void PosixTerminal::Draw(const std::string& bytes) {
  out_ += bytes;
  tty_.ScreenOwned(model_.Owned());
}

// The position cannot be had: drawing goes on from where the terminal's cursor stands.
CellPosition PosixTerminal::CountFromHere() {
  Draw(model_.CountFromHere());
  return CellPosition{1, 1};
}

void PosixTerminal::UpdateSignalState() {
  SetHandlerSequences(model_.GiveBack().View(), model_.TakeAgain().View());
}

// What is collected for the next write; with no memory to collect it in, what was collected
// goes out and then these bytes, so that a report of memory running out still reaches the
// screen.
void PosixTerminal::Append(std::string_view bytes) {
  try {
    out_ += bytes;
  } catch (const std::bad_alloc&) {
    Flush();
    if (Foreground()) WriteAll(tty_.ScreenFd(), bytes.data(), bytes.size());
  }
}

void PosixTerminal::AppendGlyph(unsigned char byte) {
  // Printable ASCII is itself in every character set: the locale is looked up only for
  // another byte.
  const char ascii = static_cast<char>(byte);
  if (byte >= 0x20 && byte < 0x7F) {
    Append({&ascii, 1});
    return;
  }
  if (!utf8_) utf8_ = LocaleIsUtf8();
  if (utf8_.value_or(false)) {
    Append(Cp437Glyph(byte));
  } else {
    const char glyph = AsciiGlyph(byte);
    Append({&glyph, 1});
  }
}

void PosixTerminal::Print(std::string_view bytes) {
  model_.Print();
  for (const char c : bytes) {
    if (c == '\r' || c == '\n' || c == '\a') {
      Append({&c, 1});
    } else {
      AppendGlyph(static_cast<unsigned char>(c));
    }
  }
}

void PosixTerminal::PutText(CellPosition at, std::string_view text) {
  UpdateSize();
  if (!Foreground() || !model_.Drawable(at)) return;
  NoteContinue();
  const std::size_t n = model_.Fit(at, text.size());
  Draw(model_.Draw(at, n));
  for (std::size_t i = 0; i < n; ++i) AppendGlyph(static_cast<unsigned char>(text[i]));
}

void PosixTerminal::BlankRow(int row) {
  UpdateSize();
  if (!Foreground() || !model_.Drawable({row, 1})) return;
  NoteContinue();
  Draw(model_.Blank(row));
}

void PosixTerminal::ScrollWindow() {
  if (!Foreground()) return;
  UpdateSize();
  NoteContinue();
  Draw(model_.ScrollWindow());
}

void PosixTerminal::ScrollScreen() {
  if (!Foreground()) return;
  UpdateSize();
  NoteContinue();
  Draw(model_.ScrollScreen());
}

void PosixTerminal::MoveCursor(CellPosition to) {
  if (!Foreground()) return;
  UpdateSize();
  NoteContinue();
  Draw(model_.MoveCursor(to));
}

void PosixTerminal::Bell() {
  if (Foreground()) Append("\a");
}

void PosixTerminal::Flush() {
  Resume();
  // A signal from here on gives back what the terminal is about to be.
  UpdateSignalState();
  // In the background the terminal is another program's: nothing is sent.
  if (!out_.empty() && Foreground()) WriteAll(tty_.ScreenFd(), out_.data(), out_.size());
  out_.clear();
}

void PosixTerminal::HandOver() {
  Flush();
  DropLateAnswer();
  const FixedSequences back = model_.GiveBack();
  if (!back.empty() && Foreground()) {
    Insist([&] { return WriteAll(tty_.ScreenFd(), back.View().data(), back.View().size()); });
  }
  // Given back: a signal from here on has nothing to give back.
  SetHandlerSequences("", "");
  Forget();
}

void PosixTerminal::Retake() {
  Forget();
}

void PosixTerminal::Restore() {
  Flush();
  DropLateAnswer();
  if (tty_.Raw()) tty_.SetRaw(false);
  HandOver();
}

CellPosition PosixTerminal::ReadCursor() {
  UpdateSize();
  NoteContinue();
  if (const std::optional<CellPosition> known = model_.KnownCursor()) return *known;
  if (!Foreground() || tty_.KeyFd() < 0 || !answers_reports_ || reader_.QuestionWaiting()) {
    return CountFromHere();
  }
  Flush();
  const bool was_raw = tty_.Raw();
  tty_.SetRaw(true);
  // Keys typed ahead belong to whoever reads them next, the answer would come behind them:
  // only a program reading its own keys (the keyboard open) asks among them.
  if (!was_raw && reader_.BytesWaiting()) {
    tty_.SetRaw(false);
    return CountFromHere();
  }
  WriteAll(tty_.ScreenFd(), kCursorQuestion.data(), kCursorQuestion.size());
  reader_.Asked();
  CellPosition at{1, 1};
  const bool answered = reader_.AwaitAnswer(at);
  if (!was_raw) tty_.SetRaw(false);
  if (!answered) {
    answers_reports_ = false;  // a terminal that did not answer once is not asked again
    return CountFromHere();
  }
  return model_.Answer(at);
}

// A question still unanswered when the terminal is given up: its answer must not reach the
// next program.
void PosixTerminal::DropLateAnswer() {
  if (!reader_.QuestionWaiting()) return;
  if (tty_.KeyFd() < 0 || !Foreground()) {
    reader_.DropAnswer(false);
    return;
  }
  const bool was_raw = tty_.Raw();
  tty_.SetRaw(true);
  reader_.DropAnswer(true);
  if (!was_raw) tty_.SetRaw(false);
}

void PosixTerminal::Open() {
  tty_.SetRaw(true);
}

void PosixTerminal::Close() {
  tty_.SetRaw(false);
}

Key PosixTerminal::ReadKey() {
  return reader_.ReadKey();
}

Key PosixTerminal::ReadWholeKey() {
  return reader_.ReadWholeKey();
}

std::optional<Key> PosixTerminal::PollKey() {
  return reader_.PollKey();
}

void PosixTerminal::Discard() {
  reader_.Discard();
}

}  // namespace solfara::platform
