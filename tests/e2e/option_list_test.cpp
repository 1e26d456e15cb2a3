#include "option_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::kOptionList;

// The bytes as the terminal gets them: its line discipline sends a CR before each LF.
std::string AsSent(std::string_view bytes) {
  std::string sent;
  for (const char c : bytes) {
    if (c == '\n') sent += '\r';
    sent += c;
  }
  return sent;
}

TEST(OptionListEndToEnd, RedirectedToAFileHoldsExactlyTheFourLines) {
  TempDir dir;
  PtyTerminal term(24, 80);
  RunOptions options;
  options.directory = dir.path();
  options.stdout_file = dir.File("out.txt");
  term.Start(options);
  const std::optional<int> status = term.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_EQ(dir.Read("out.txt"), kOptionList);
  EXPECT_EQ(term.Output(), "");  // nothing on the screen, not even a cursor question
}

// Printed where the cursor stood in the terminal's own terms: the bytes of redirected output,
// the terminal's own scrolling from its last row, no question, no move, no mode change.
TEST(OptionListEndToEnd, PrintedWhereTheCursorStoodScrollingWithTheTerminal) {
  TempDir dir;
  PtyTerminal term(10, 80);
  term.Show("\x1b[10;1Hmarker\x1b[1;1Hfirst\x1b[8;1H$ ");
  const termios before = term.Modes();
  RunOptions options = Options(dir, {"-x"});
  term.Start(options);
  const std::optional<int> status = term.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_EQ(term.Output(), AsSent(kOptionList));
  // The first line is a 23-character item that fits after the prompt "$ "; the last two
  // line ends scrolled the whole screen, the shell's last line with it.
  EXPECT_EQ(term.Row(6), "$ COMMAND LINE OPTIONS -");
  EXPECT_EQ(term.Row(7), " -C  CONFIGURE PROGRAM");
  EXPECT_EQ(term.Row(8), " -R  RANDOM PLAY (USED IN BOOTING)");
  EXPECT_EQ(term.Row(9), " -L  PLAY ALL FILES IN LIST");
  EXPECT_EQ(term.Row(10), "");
  EXPECT_EQ(term.Row(1), "");  // "first" scrolled away
  EXPECT_EQ(term.CursorRow(), 10);
  EXPECT_EQ(term.CursorColumn(), 1);
  EXPECT_TRUE(SameModes(before, term.Modes()));
  EXPECT_TRUE(term.InNormalState());
  EXPECT_FALSE(dir.Exists("SOLFARA.CFG"));
}

TEST(OptionListEndToEnd, ATerminalThatNeverAnswersTheCursorQuestionStillGetsTheList) {
  TempDir dir;
  PtyTerminal term(24, 80);
  term.Show("\x1b[5;1H");
  RunOptions options;
  options.directory = dir.path();
  options.answer_cursor_reports = false;
  term.Start(options);
  const std::optional<int> status = term.WaitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(term.WaitForText(" -L  PLAY ALL FILES IN LIST"));
  // Printed where the cursor stood, never at a guessed row 1, and nothing asked.
  EXPECT_EQ(term.Output(), AsSent(kOptionList));
  EXPECT_EQ(term.Row(5), "COMMAND LINE OPTIONS -");
  EXPECT_EQ(term.Row(8), " -L  PLAY ALL FILES IN LIST");
  EXPECT_EQ(term.Row(1), "");
  EXPECT_EQ(term.CursorRow(), 9);
  EXPECT_EQ(term.CursorColumn(), 1);
  EXPECT_TRUE(term.InNormalState());
}

TEST(FailureEndToEnd, ReportAndKeyPromptOnTheTerminalThenTheTerminalIsGivenBack) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
  PtyTerminal term(24, 80);
  const termios before = term.Modes();
  RunOptions options = Options(dir, {"-l"});
  term.Start(options);
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system"));
  EXPECT_TRUE(term.Screen().find("Path/File access error in module SOLFARA  at address ") !=
              std::string::npos);
  EXPECT_FALSE(term.WaitExit(std::chrono::milliseconds(200)).has_value());  // waits for a key
  const std::optional<int> status = term.PressUntilExit("q");
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_TRUE(SameModes(before, term.Modes()));
  EXPECT_TRUE(term.InNormalState());
}

TEST(FailureEndToEnd, TerminationWhileWaitingForAKeyGivesTheTerminalBack) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
    PtyTerminal term(24, 80);
    const termios before = term.Modes();
    RunOptions options = Options(dir, {"-r"});
    term.Start(options);
    ASSERT_TRUE(term.WaitForText("Hit any key to return to system"));
    // Raw while the key is awaited.
    EXPECT_TRUE(term.WaitFor([&] { return !SameModes(before, term.Modes()); }));
    term.Signal(signal_number);
    const std::optional<int> status = term.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number);
    EXPECT_TRUE(SameModes(before, term.Modes()));
    EXPECT_TRUE(term.InNormalState()) << ::testing::PrintToString(term.Output());
  }
}

TEST(FailureEndToEnd, ReportGoesToRedirectedOutputWithoutAPrompt) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
  RunOptions options = Options(dir, {"-L"});
  const Captured run = RunWithoutTerminal(options);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(run.out, "\r\nPath/File access error in module SOLFARA  at address 1000:0262\r\n");
}

}  // namespace
}  // namespace solfara::e2e
