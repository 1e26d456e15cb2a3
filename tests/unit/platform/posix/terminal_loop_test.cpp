// The terminal's one loop, driven by a table of events on a port that plays them: the keys it
// gives, and what it writes to and sets on the terminal in reply, in order.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_terminal.h"
#include "platform/posix/terminal_port.h"

namespace solfara::platform {
namespace {

// A port that plays the events given, in order, and logs what is done to the terminal: "w:"
// and the bytes written, "raw" and "cooked" for the modes set, "hold" and "free" for the stops
// held or not, "stop:" and what the handlers give back for a stop taken, "ttou" for a stop for
// the terminal, "take" when the terminal is first taken.
class PlayedPort final : public TerminalPort {
 public:
  std::deque<Happened> events;
  std::vector<std::string> log;
  bool background = false;  // until a stop for the terminal, which "fg" ends
  bool fg_comes = true;     // the stop for the terminal comes, and a continue after it
  WindowSize size{80, 24};

  bool HasScreen() override { return true; }
  bool HasKeys() override { return true; }
  void Take() override {
    if (!taken_) log.emplace_back("take");
    taken_ = true;
  }
  bool Taken() const override { return taken_; }
  bool HasModes() const override { return true; }
  bool SetModes(bool raw) override {
    log.emplace_back(raw ? "raw" : "cooked");
    return true;
  }
  bool Write(std::string_view bytes) override {
    log.push_back("w:" + std::string(bytes));
    return true;
  }
  WindowSize Size() override { return size; }
  bool InForeground() override { return !background; }
  bool InBackground(bool /*keys*/) override { return background; }
  void StopForTerminal() override {
    log.emplace_back("ttou");
    if (!fg_comes) return;
    background = false;
    told_.push_back({TerminalEvent::kContinue});
  }
  // The events come one to each key wait, which a port with no more ends as a terminal gone;
  // a look without waiting finds only what was told already (the continue after a stop for
  // the terminal).
  Happened Wait(int /*timeout_ms*/, bool keys) override {
    std::deque<Happened>& from = !told_.empty() ? told_ : events;
    if (from.empty() || (!keys && &from == &events)) {
      return {keys ? TerminalEvent::kHangUp : TerminalEvent::kDeadline};
    }
    const Happened next = from.front();
    from.pop_front();
    if (next.event == TerminalEvent::kResize) size = WindowSize{100, 30};
    return next;
  }
  void TakeStop() override { log.push_back("stop:" + give_back_); }
  bool BytesWaiting() override { return false; }
  void DropTypedAhead() override { log.emplace_back("drop"); }
  void SetHandlerSequences(std::string_view give_back, std::string_view /*take_again*/) override {
    give_back_ = give_back;
  }
  void SetHandlerRaw(bool /*raw*/) override {}
  void HoldStops(bool hold) override {
    if (hold != held_) log.emplace_back(hold ? "hold" : "free");
    held_ = hold;
  }

 private:
  bool taken_ = false;
  bool held_ = false;
  std::string give_back_;
  std::deque<Happened> told_;
};

enum class Do { kOpen, kClose, kDraw, kPrint, kFlush, kReadKey, kReadWholeKey, kWidth };

// One thing the console does, and what it must get back.
struct Step {
  Do what;
  Key key{};              // the key a read gives
  int width = 0;          // the width asked
  const char* text = "";  // drawn at row 1, column 1, or printed
};

Step Open() {
  return {Do::kOpen};
}
Step Close() {
  return {Do::kClose};
}
Step DrawX() {
  return {Do::kDraw, {}, 0, "x"};
}
Step PrintText(const char* text) {
  return {Do::kPrint, {}, 0, text};
}
Step Flush() {
  return {Do::kFlush};
}
Step ReadsKey(Key key) {
  return {Do::kReadKey, key};
}
Step ReadsWholeKey(Key key) {
  return {Do::kReadWholeKey, key};
}
Step HasWidth(int width) {
  return {Do::kWidth, {}, width};
}

Happened Byte(char byte) {
  return {TerminalEvent::kByte, byte};
}
constexpr Happened kResize{TerminalEvent::kResize};
constexpr Happened kContinue{TerminalEvent::kContinue};
constexpr Happened kStop{TerminalEvent::kStop};
constexpr Happened kDeadline{TerminalEvent::kDeadline};

constexpr Key kChanged{KeyCode::kScreenChanged, 0};

// What the first draw of an "x" at row 1, column 1 of an 80 x 24 window sends: the scroll
// region, auto-wrap off, the cell, the glyph.
const std::string kDrawn = "w:\x1b[1;23r\x1b[?7l\x1b[1;1Hx";
// What takes that screen again after a continue: the scroll region, the cursor kept (DECSC,
// DECRC), auto-wrap off.
const std::string kTakenAgain = "w:\0337\x1b[1;23r\0338\x1b[?7l";
// What gives it back at a stop: no scroll region, the cursor after the "x", auto-wrap on, the
// cursor shown.
const std::string kGivenBack = "stop:\x1b[r\x1b[1;2H\x1b[?7h\x1b[?25h";

struct Case {
  const char* what;
  bool background;  // at the start
  bool fg_comes;
  std::vector<Happened> events;
  std::vector<Step> steps;
  std::vector<std::string> log;
  int continues;  // told to the console afterwards
};

const Case kCases[] = {
    {"a key typed is read raw, and the modes go back after it",
     false,
     true,
     {Byte('a')},
     {Open(), ReadsKey(CharacterKey('a')), Close()},
     {"take", "raw", "hold", "cooked", "free"},
     0},
    {"output that only prints takes nothing: one write, no mode, no handler",
     false,
     true,
     {},
     {PrintText("hi\r\n"), Flush()},
     {"w:hi\r\n"},
     0},
    {"a lone Esc is the Esc key once nothing more comes",
     false,
     true,
     {Byte('\x1b'), kDeadline},
     {Open(), ReadsKey(KeyOf(KeyCode::kEsc))},
     {"take", "raw", "hold"},
     0},
    {"a hang-up breaks the line off",
     false,
     true,
     {},
     {Open(), ReadsKey(KeyOf(KeyCode::kBreak))},
     {"take", "raw", "hold"},
     0},
    {"a window change while waiting: the screen changed, its size asked again",
     false,
     true,
     {kResize, Byte('b')},
     {Open(), HasWidth(80), ReadsKey(kChanged), HasWidth(100), ReadsKey(CharacterKey('b'))},
     {"take", "raw", "hold"},
     0},
    {"a continue: raw again and the screen taken again before the screen changed is told",
     false,
     true,
     {kContinue, Byte('c')},
     {Open(), DrawX(), Flush(), ReadsKey(kChanged), ReadsKey(CharacterKey('c'))},
     {"take", "raw", "hold", kDrawn, "raw", kTakenAgain},
     1},
    {"a stop between keys gives back what the handlers hold; its continue takes it again",
     false,
     true,
     {kStop, kContinue, Byte('d')},
     {Open(), DrawX(), ReadsKey(kChanged), ReadsKey(CharacterKey('d'))},
     {"take", "raw", "hold", kDrawn, kGivenBack, "raw", kTakenAgain},
     1},
    {"a whole key: a window change is no key, a continue is",
     false,
     true,
     {kResize, Byte('e'), kContinue},
     {Open(), ReadsWholeKey(CharacterKey('e')), ReadsWholeKey(kChanged)},
     {"take", "raw", "hold", "raw"},
     1},
    {"in the background a key wait stops for the terminal, and \"fg\" is a change",
     true,
     true,
     {Byte('f')},
     {ReadsKey(kChanged), ReadsKey(CharacterKey('f'))},
     {"take", "ttou"},
     1},
    {"in the background with no stop to come, the key wait ends as the terminal gone",
     true,
     false,
     {},
     {ReadsKey(KeyOf(KeyCode::kBreak))},
     {"take", "ttou"},
     0},
};

void Perform(PosixTerminal& terminal, const Step& step, const char* what) {
  switch (step.what) {
    case Do::kOpen:
      terminal.Open();
      return;
    case Do::kClose:
      terminal.Close();
      return;
    case Do::kDraw:
      terminal.PutText({1, 1}, step.text);
      return;
    case Do::kPrint:
      terminal.Print(step.text);
      return;
    case Do::kFlush:
      terminal.Flush();
      return;
    case Do::kReadKey:
      EXPECT_EQ(terminal.ReadKey(), step.key) << what;
      return;
    case Do::kReadWholeKey:
      EXPECT_EQ(terminal.ReadWholeKey(), step.key) << what;
      return;
    case Do::kWidth:
      EXPECT_EQ(terminal.Width(), step.width) << what;
      return;
  }
}

TEST(TerminalLoop, EachEventGetsItsReply) {
  for (const Case& c : kCases) {
    PlayedPort port;
    port.background = c.background;
    port.fg_comes = c.fg_comes;
    port.events.assign(c.events.begin(), c.events.end());
    std::vector<std::string> log;
    {
      PosixTerminal terminal(port);
      for (const Step& step : c.steps) Perform(terminal, step, c.what);
      EXPECT_EQ(terminal.Continues(), c.continues) << c.what;
      log = port.log;
    }
    EXPECT_EQ(log, c.log) << c.what;
    EXPECT_TRUE(port.events.empty()) << c.what;
  }
}

// At its end the terminal is given back whatever happened: the modes as found, the screen's
// own scroll region and auto-wrap, the stops no longer held.
TEST(TerminalLoop, TheEndGivesBackWhatWasTaken) {
  PlayedPort port;
  {
    PosixTerminal terminal(port);
    terminal.Open();
    terminal.PutText({1, 1}, "x");
    terminal.Flush();
    port.log.clear();
  }
  const std::vector<std::string> expected = {"cooked", "w:\x1b[r\x1b[1;2H\x1b[?7h\x1b[?25h",
                                             "free"};
  EXPECT_EQ(port.log, expected);
}

}  // namespace
}  // namespace solfara::platform
