#include <gtest/gtest.h>
#include <sys/wait.h>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::Record;

std::string EntryPrompt(int k) {
  return ".VOC FILE NUMBER  " + std::to_string(k) + "  ([ENTER] ALONE TO END)";
}

class DialogueEndToEnd : public ::testing::Test {
 protected:
  // In a group of its own a stop really stops the program; as the leader of the terminal's
  // session it cannot.
  void Start(bool own_group = false) {
    before_ = term_.Modes();
    RunOptions options;
    options.args = {"-c"};
    options.directory = dir_.path();
    options.own_group = own_group;
    term_.Start(options);
  }
  // Types the keys and waits until the screen shows the text.
  void TypeAndSee(const std::string& keys, const std::string& text) {
    term_.Type(keys);
    ASSERT_TRUE(term_.WaitForText(text)) << "waiting for '" << text << "' in\n" << term_.Screen();
  }
  TempDir dir_;
  PtyTerminal term_{24, 80};
  termios before_{};
};

TEST_F(DialogueEndToEnd, KeysAsTheTerminalSendsThemMakeTheConfiguration) {
  term_.Show("old screen contents\r\n");
  Start();
  ASSERT_TRUE(term_.WaitForText(".VOC FILE PLAYER (AND PATH?) ?"));
  // Raw before the question shows, so that an answer typed at once is never echoed twice.
  EXPECT_FALSE(SameModes(before_, term_.Modes()));
  EXPECT_EQ(term_.CursorRow(), 1);
  EXPECT_EQ(term_.CursorColumn(), 32);  // after the 31 characters of the prompt
  // "plya", Left Left, overwrite "ay": "play"; then Home, Ins, "/usr/bin/" in front.
  TypeAndSee("plya\x1b[D\x1b[Day", "? play");
  TypeAndSee("\x1b[H\x1b[2~/usr/bin/", "? /usr/bin/play");
  TypeAndSee("\r", EntryPrompt(1));
  EXPECT_FALSE(SameModes(before_, term_.Modes()));
  EXPECT_EQ(term_.CursorColumn(), 45);
  // An erase character, and Ctrl+Left to the word start: "ONE.VOC".
  TypeAndSee(
      "ONE.VOX\x7f"
      "C",
      "ONE.VOC");
  TypeAndSee("\r", EntryPrompt(2));
  TypeAndSee("two.voc\x1b[1;5D\x1b[1;5DT", "Two.voc");
  TypeAndSee("\r", EntryPrompt(3));
  term_.Type("\r");
  const std::optional<int> status = term_.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));

  EXPECT_EQ(term_.Row(1), ".VOC FILE PLAYER (AND PATH?) ? /usr/bin/play");
  EXPECT_EQ(term_.Row(2), EntryPrompt(1) + " ONE.VOC");
  EXPECT_EQ(term_.Row(3), EntryPrompt(2) + " Two.voc");
  EXPECT_EQ(term_.Row(4), EntryPrompt(3));
  EXPECT_EQ(term_.Screen().find("old screen"), std::string::npos);  // cleared first
  const std::string expected =
      Record("/usr/bin/play") + Record("ONE.VOC") + Record("Two.voc") + std::string(18 * 30, ' ');
  EXPECT_EQ(dir_.Read("SOLFARA.CFG"), expected);
  EXPECT_TRUE(SameModes(before_, term_.Modes()));
  EXPECT_TRUE(term_.InNormalState());
}

TEST_F(DialogueEndToEnd, CtrlCAtEntry5ShowsBreakAndLeavesTheFileUnchanged) {
  const std::string old = Record("old") + Record("keep me");
  dir_.Write("SOLFARA.CFG", old);
  Start();
  ASSERT_TRUE(term_.WaitForText("(AND PATH?) ?"));
  TypeAndSee("p\r", EntryPrompt(1));
  for (int k = 1; k <= 4; ++k) TypeAndSee("E" + std::to_string(k) + "\r", EntryPrompt(k + 1));
  TypeAndSee("half", EntryPrompt(5) + " half");
  term_.Type("\x1b[D\x1b[D\x03");
  ASSERT_TRUE(term_.WaitForText("Hit any key to return to system"));
  EXPECT_EQ(term_.Row(6), EntryPrompt(5) + " half*Break*");
  EXPECT_EQ(term_.Row(7), "Hit any key to return to system");
  const std::optional<int> status = term_.PressUntilExit("x");
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_EQ(dir_.Read("SOLFARA.CFG"), old);
  EXPECT_TRUE(SameModes(before_, term_.Modes()));
  EXPECT_TRUE(term_.InNormalState());
}

TEST_F(DialogueEndToEnd, TypingAtTheEndOfALineWritesOnlyTheNewCharacter) {
  Start();
  ASSERT_TRUE(term_.WaitForText("(AND PATH?) ?"));
  TypeAndSee(std::string(40, 'a'), "? " + std::string(40, 'a'));
  const std::size_t before = term_.Output().size();
  TypeAndSee("b", std::string(40, 'a') + "b");
  // The glyph, and at most a cursor move: never the line again.
  EXPECT_LE(term_.Output().size() - before, 12U);
  term_.Signal(SIGTERM);
  ASSERT_TRUE(term_.WaitExit().has_value());
}

TEST_F(DialogueEndToEnd, TerminationDuringTheDialogueGivesTheTerminalBack) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    TempDir dir;
    dir.Write("SOLFARA.CFG", "untouched");
    PtyTerminal term(24, 80);
    const termios before = term.Modes();
    ASSERT_TRUE(term.StartDialogue(dir));
    term.Type("abc");
    ASSERT_TRUE(term.WaitForText("? abc"));
    term.Signal(signal_number);
    const std::optional<int> status = term.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_TRUE(SameModes(before, term.Modes()));
    EXPECT_TRUE(term.InNormalState());
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), "untouched");
  }
}

TEST_F(DialogueEndToEnd, CtrlZGivesTheTerminalBackAndContinuingTakesItAgain) {
  Start(true);
  ASSERT_TRUE(term_.WaitForText("(AND PATH?) ?"));
  TypeAndSee("ab", "? ab");
  const termios raw = term_.Modes();
  EXPECT_FALSE(SameModes(before_, raw));
  term_.Signal(SIGTSTP);
  // Continued only once really stopped, with the terminal given back.
  ASSERT_TRUE(term_.WaitFor([&] { return term_.ProgramStopped(); }));
  EXPECT_TRUE(SameModes(before_, term_.Modes()));
  term_.Signal(SIGCONT);
  ASSERT_TRUE(term_.WaitFor([&] { return SameModes(raw, term_.Modes()); }));
  TypeAndSee("c", "? abc");
  term_.Type("\r\r");
  ASSERT_TRUE(term_.WaitExit().has_value());
  EXPECT_EQ(dir_.Read("SOLFARA.CFG").substr(0, 30), Record("abc"));
  EXPECT_TRUE(term_.InNormalState());
}

TEST(DialogueRedirected, OnlyOutputRedirectedShowsTheTypingOnTheTerminal) {
  TempDir dir;
  PtyTerminal term(24, 80);
  RunOptions options = Options(dir, {"-C"});
  options.stdout_file = dir.File("out");
  const termios before = term.Modes();
  term.Start(options);
  // Keys typed before the program first takes the terminal are the terminal's own business.
  ASSERT_TRUE(term.WaitFor([&] { return !SameModes(before, term.Modes()); }));
  term.Type("play");
  ASSERT_TRUE(term.WaitForText("play"));
  EXPECT_EQ(term.Row(1), "play");  // no prompt on the screen: it went to the file
  term.Type("\r\r");
  ASSERT_TRUE(term.WaitExit().has_value());
  EXPECT_EQ(dir.Read("out"), ".VOC FILE PLAYER (AND PATH?) ? play\r\n" + EntryPrompt(1) + " \r\n");
  EXPECT_EQ(dir.Read("SOLFARA.CFG").size(), 630U);
}

}  // namespace
}  // namespace solfara::e2e
