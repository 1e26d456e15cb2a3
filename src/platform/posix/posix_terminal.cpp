#include "platform/posix/posix_terminal.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/cp437.h"
#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_keys.h"

namespace solfara::platform {
namespace {

constexpr std::string_view kCursorQuestion = "\x1b[6n";
constexpr int kEscTimeoutMs = 30;      // a lone Esc is the Esc key after this
constexpr int kReportTimeoutMs = 500;  // long enough for a slow remote link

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

// The milliseconds until the deadline, none when it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

PosixTerminal::~PosixTerminal() {
  Restore();
}

// ---- The loop ----

// What the one wait told. A window change is asked when next needed; after a continue the
// shell may have had the terminal: it is taken again before anything is drawn or read, the
// model forgets what the shell may have changed, and the foreground is asked again.
void PosixTerminal::React(Happened happened) {
  if (happened.event == TerminalEvent::kResize) {
    size_stale_ = true;
    ++changes_;
  } else if (happened.event == TerminalEvent::kContinue) {
    ++continues_;
    ++changes_;
    retake_ = true;
    model_untold_ = true;
    continued_unchecked_ = true;
    foreground_.reset();
  }
}

// Takes what was told while the program did not wait (window changes, continues) without
// waiting; whether a continue was among it.
bool PosixTerminal::TakeEvents() {
  if (!port_.Taken()) return false;
  bool continued = false;
  for (;;) {
    const Happened happened = port_.Wait(0, false);
    if (happened.event != TerminalEvent::kResize && happened.event != TerminalEvent::kContinue) {
      return continued;
    }
    continued = continued || happened.event == TerminalEvent::kContinue;
    React(happened);
  }
}

// One byte into the key buffer. A window change or a continue while waiting ends the wait,
// once the terminal has been taken again and the program is in its foreground.
PosixTerminal::Read PosixTerminal::ReadByte(int timeout_ms) {
  if (!port_.HasKeys()) return Read::kGone;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const int changes = changes_;
  for (;;) {
    Resume();
    if (!ReadyToRead()) return Read::kGone;
    if (changes_ != changes) return Read::kChanged;
    const Happened happened = port_.Wait(timeout_ms < 0 ? -1 : MillisecondsUntil(deadline), true);
    switch (happened.event) {
      case TerminalEvent::kByte:
        keys_.Add(happened.byte);
        return Read::kByte;
      case TerminalEvent::kResize:
      case TerminalEvent::kContinue:
        React(happened);
        break;
      case TerminalEvent::kStop:
        // A stop waits while the terminal is the program's: it is taken here, between keys.
        port_.TakeStop();
        break;
      case TerminalEvent::kHangUp:
        return Read::kGone;
      case TerminalEvent::kDeadline:
        return Read::kNothing;
    }
  }
}

// Brought to the background ("bg"), the program waits to be brought back, as a read would:
// asked once for each key wait, and again after a continue.
bool PosixTerminal::ReadyToRead() {
  if (!check_foreground_ && !continued_unchecked_) return true;
  continued_unchecked_ = false;
  const bool known = foreground_.value_or(false);
  if (!known && !AwaitForeground(true)) return false;
  check_foreground_ = false;
  return true;
}

// Job control stops a background program that needs its terminal, as it would stop one that
// wrote to it; "fg" lets it go on. A stop that does not come (an orphaned group, SIGTTOU
// ignored) leaves the program without a screen. It is known from then until the next stop.
bool PosixTerminal::AwaitForeground(bool keys) {
  Take();
  while (port_.InBackground(keys)) {
    port_.HoldStops(false);
    port_.StopForTerminal();
    UpdateHold();
    if (!TakeEvents()) return false;
  }
  foreground_ = true;
  return true;
}

// After a continue the terminal is as the program had it again (raw mode, the scroll region,
// auto-wrap off) before anything is drawn or read; in the background it waits for "fg".
void PosixTerminal::Resume() {
  if (!retake_ || !Foreground()) return;
  retake_ = false;
  if (raw_) Insist([&] { return port_.SetModes(true); });
  const FixedSequences again = model_.TakeAgain();
  if (!again.empty()) port_.Write(again.View());
}

// From here on window changes and continues are told: what was known of them before is asked
// again.
void PosixTerminal::Take() {
  if (port_.Taken()) return;
  port_.Take();
  size_stale_ = true;
  foreground_.reset();
}

bool PosixTerminal::Foreground() const {
  if (!port_.HasScreen()) return false;
  if (!foreground_) foreground_ = port_.InForeground();
  return *foreground_;
}

bool PosixTerminal::WaitForeground() {
  Take();
  return port_.HasScreen() && AwaitForeground(false);
}

// ---- The device's state ----

void PosixTerminal::SetRaw(bool raw) {
  if (raw == raw_) return;
  Take();
  if (!port_.HasModes()) return;
  // From the background the modes are not ours to change: a stop gave them back already.
  if (!Foreground()) {
    if (!raw) {
      raw_ = false;
      port_.SetHandlerRaw(false);
      UpdateHold();
    }
    return;
  }
  if (raw) {
    port_.SetHandlerRaw(true);  // a handler restores the saved modes whenever they may not be
    raw_ = port_.SetModes(true);
    if (!raw_) {
      // A terminal that refuses raw mode (perhaps half way) is put back and read as it is.
      Insist([&] { return port_.SetModes(false); });
      port_.SetHandlerRaw(false);
    }
  } else {
    Insist([&] { return port_.SetModes(false); });
    raw_ = false;
    port_.SetHandlerRaw(false);
  }
  UpdateHold();
}

// Stops wait for the key loop while the terminal is raw or its screen is the program's.
void PosixTerminal::UpdateHold() {
  port_.HoldStops(raw_ || screen_owned_);
}

void PosixTerminal::UpdateSize() const {
  if (!size_stale_) return;
  size_stale_ = false;
  resized_ = true;
  const WindowSize size = port_.Size();
  if (size.width > 0) width_ = size.width;
  if (size.rows > 0) rows_ = size.rows;
}

// A window change goes to the model before it draws.
void PosixTerminal::UpdateModelSize() {
  UpdateSize();
  if (std::exchange(resized_, false)) model_.Resize(width_, rows_);
}

int PosixTerminal::Width() const {
  UpdateSize();
  return width_;
}

int PosixTerminal::Height() const {
  UpdateSize();
  return std::max(rows_, 2);
}

// ---- Drawing ----

// After a stop the shell had the terminal: where the cursor is, and the scroll region, are
// its business until they are asked and set again. Taken again already since this continue,
// the terminal has the program's scroll region and auto-wrap, which its end must give back
// even when the cursor's position cannot be had.
void PosixTerminal::NoteContinue() {
  if (!std::exchange(model_untold_, false)) return;
  if (!retake_) {
    model_.ForgetCursor();
  } else {
    Forget();
  }
}

// The terminal is another program's, or was: the model forgets it, and a stop no longer waits
// for it.
void PosixTerminal::Forget() {
  model_.Forget();
  screen_owned_ = false;
  UpdateHold();
}

// Takes what the model says a drawing needs; a stop waits while the terminal is the program's.
void PosixTerminal::Draw(const std::string& bytes) {
  out_ += bytes;
  screen_owned_ = model_.Owned();
  UpdateHold();
}

// Before a drawing: the terminal is taken, and the model knows the window; whether the cell can
// be drawn on now.
bool PosixTerminal::BeginDraw(CellPosition at) {
  Take();
  UpdateModelSize();
  if (!Foreground() || !model_.Drawable(at)) return false;
  NoteContinue();
  return true;
}

// The position cannot be had: drawing goes on from where the terminal's cursor stands.
CellPosition PosixTerminal::CountFromHere() {
  Draw(model_.CountFromHere());
  return CellPosition{1, 1};
}

void PosixTerminal::Write(std::string_view bytes) {
  port_.Write(bytes);
}

// What is collected for the next write; with no memory to collect it in, what was collected
// goes out and then these bytes, so that a report of memory running out still reaches the
// screen.
void PosixTerminal::Append(std::string_view bytes) {
  try {
    out_ += bytes;
  } catch (const std::bad_alloc&) {
    Flush();
    if (Foreground()) Write(bytes);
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
  if (!BeginDraw(at)) return;
  const std::size_t n = model_.Fit(at, text.size());
  Draw(model_.Draw(at, n));
  for (std::size_t i = 0; i < n; ++i) AppendGlyph(static_cast<unsigned char>(text[i]));
}

void PosixTerminal::BlankRow(int row) {
  if (BeginDraw({row, 1})) Draw(model_.Blank(row));
}

void PosixTerminal::ScrollWindow() {
  if (BeginDraw({1, 1})) Draw(model_.ScrollWindow());
}

void PosixTerminal::ScrollScreen() {
  if (BeginDraw({1, 1})) Draw(model_.ScrollScreen());
}

void PosixTerminal::MoveCursor(CellPosition to) {
  if (BeginDraw({1, 1})) Draw(model_.MoveCursor(to));
}

void PosixTerminal::Bell() {
  if (Foreground()) Append("\a");
}

void PosixTerminal::Flush() {
  TakeEvents();
  Resume();
  // A signal from here on gives back what the terminal is about to be.
  port_.SetHandlerSequences(model_.GiveBack().View(), model_.TakeAgain().View());
  // In the background the terminal is another program's: nothing is sent.
  if (!out_.empty() && Foreground()) Write(out_);
  out_.clear();
  // Until the terminal is taken no continue and no window change is told: the foreground and
  // the size are asked again for each change.
  if (!port_.Taken()) {
    foreground_.reset();
    size_stale_ = true;
  }
}

void PosixTerminal::HandOver() {
  Flush();
  DropLateAnswer();
  const FixedSequences back = model_.GiveBack();
  if (!back.empty() && Foreground()) {
    Insist([&] { return port_.Write(back.View()); });
  }
  // Given back: a signal from here on has nothing to give back.
  port_.SetHandlerSequences("", "");
  Forget();
}

void PosixTerminal::Retake() {
  Forget();
}

void PosixTerminal::Restore() {
  Flush();
  DropLateAnswer();
  if (raw_) SetRaw(false);
  HandOver();
}

// ---- Keys ----

CellPosition PosixTerminal::ReadCursor() {
  Take();
  UpdateModelSize();
  NoteContinue();
  if (const std::optional<CellPosition> known = model_.KnownCursor()) return *known;
  if (!Foreground() || !port_.HasKeys() || !answers_reports_ || keys_.QuestionWaiting()) {
    return CountFromHere();
  }
  Flush();
  const bool was_raw = raw_;
  SetRaw(true);
  // Keys typed ahead belong to whoever reads them next, the answer would come behind them:
  // only a program reading its own keys (the keyboard open) asks among them.
  if (!was_raw && port_.BytesWaiting()) {
    SetRaw(false);
    return CountFromHere();
  }
  Write(kCursorQuestion);
  keys_.Asked();
  CellPosition at{1, 1};
  const bool answered = AwaitAnswer(at);
  if (!was_raw) SetRaw(false);
  if (!answered) {
    answers_reports_ = false;  // a terminal that did not answer once is not asked again
    return CountFromHere();
  }
  return model_.Answer(at);
}

// Reads until the answer comes, half a second at most; bytes typed before it stay, in order,
// as the next keys, and nothing after it is read. Whether it came.
bool PosixTerminal::AwaitAnswer(CellPosition& at) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kReportTimeoutMs);
  while (!keys_.TakeAnswer(at)) {
    const int left = MillisecondsUntil(deadline);
    if (left <= 0) return false;
    const Read read = ReadByte(left);
    if (read == Read::kNothing || read == Read::kGone) return false;
  }
  return true;
}

// A question still unanswered when the terminal is given up: its answer must not reach the
// next program, so it is read away first when it can be.
void PosixTerminal::DropLateAnswer() {
  if (!keys_.QuestionWaiting()) return;
  if (port_.HasKeys() && Foreground()) {
    const bool was_raw = raw_;
    SetRaw(true);
    CellPosition at;
    (void)AwaitAnswer(at);
    if (!was_raw) SetRaw(false);
  }
  keys_.GiveUpQuestion();
}

void PosixTerminal::Open() {
  SetRaw(true);
}

void PosixTerminal::Close() {
  SetRaw(false);
}

Key PosixTerminal::ReadKey() {
  Take();
  // A new key wait: whether the terminal is the program's is asked afresh.
  foreground_.reset();
  check_foreground_ = true;
  Flush();
  const Key key = NextKey();
  // A window change or a continue whose signal came as the key did is told with it, so that
  // the screen the caller follows after the key is the screen as it is.
  TakeEvents();
  told_changes_ = changes_;
  told_continues_ = continues_;
  return key;
}

// The next key, or the news of a change since ReadKey last returned: one that came while
// the caller drew, after it had looked at the window, is not lost.
Key PosixTerminal::NextKey() {
  for (;;) {
    if (std::optional<Key> key = keys_.TakeKey(false)) return *key;
    const bool partial = keys_.Partial();
    if (!partial && changes_ != told_changes_) return Key{KeyCode::kScreenChanged, 0};
    const Read read = ReadByte(partial ? kEscTimeoutMs : -1);
    if (read == Read::kChanged && !partial) return Key{KeyCode::kScreenChanged, 0};
    if (read == Read::kNothing || (read == Read::kGone && partial)) {
      if (std::optional<Key> key = keys_.TakeKey(true)) return *key;
      continue;
    }
    // The terminal is gone: nothing more can be typed, so the line is broken off.
    if (read == Read::kGone) return Key{KeyCode::kBreak, 0};
  }
}

Key PosixTerminal::ReadWholeKey() {
  const int continues = told_continues_;
  Key key = ReadKey();
  while (key.code == KeyCode::kScreenChanged) {
    if (told_continues_ != continues) return key;  // went on after a stop
    key = ReadKey();
  }
  if (keys_.PasteStarted()) {
    TakePaste();
    return key;
  }
  if (key.code != KeyCode::kCharacter || key.modifiers.any()) return key;
  // The rest of a character of several bytes belongs to it, not to the next program.
  for (std::size_t rest = Utf8ContinuationBytes(key.character); rest > 0; --rest) {
    if (!keys_.Partial() && ReadByte(kEscTimeoutMs) != Read::kByte) break;
    if (!keys_.TakeContinuation()) break;
  }
  return key;
}

// A bracketed paste is one key, the text pasted and its end marker with it: read to the end
// marker, or until the terminal sends nothing for as long as a slow link may take.
void PosixTerminal::TakePaste() {
  while (!keys_.TakePasteEnd()) {
    const Read read = ReadByte(kReportTimeoutMs);
    if (read == Read::kNothing || read == Read::kGone) {
      keys_.EndPaste();
      return;
    }
  }
}

std::optional<Key> PosixTerminal::PollKey() {
  for (;;) {
    if (std::optional<Key> key = keys_.TakeKey(false)) return key;
    if (ReadByte(0) != Read::kByte) return std::nullopt;
  }
}

void PosixTerminal::Discard() {
  keys_.Clear();
  if (port_.HasKeys() && Foreground()) port_.DropTypedAhead();
}

}  // namespace solfara::platform
