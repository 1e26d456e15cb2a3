// The terminal's cursor question, asked only when nothing typed waits and never left for the
// shell, and the screen followed when the position cannot be had.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;

constexpr const char* kQuestion = "\x1b[6n";

TEST(CursorQuestion, ALineTypedAheadReachesTheShellAndNothingIsAsked) {
  TempDir dir;
  dir.Write("SOLFARA.CFG", ConfigBytes("play", {}));  // a player and no entry: a message
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  const std::string program = ProgramLine();
  term.Type(UntilTyped(dir) + "; " + program + " -R; " + program + " x\r");
  // Typed before the program starts: waiting when it starts.
  ASSERT_TRUE(TypeAhead(term, dir, "echo ahe''ad\r")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("\nahead\n", std::chrono::seconds(20))) << term.Screen();
  EXPECT_EQ(Count(term.Output(), kQuestion), 0);
  const std::string screen = term.Screen();
  EXPECT_NE(screen.find("PROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\n -L  PLAY ALL FILES IN LIST\n"), std::string::npos) << screen;
  EXPECT_TRUE(term.InNormalState());
}

// A terminal that answers only after 700 ms, as over a slow link: the option list asks it
// nothing, so a line typed while it runs reaches the shell whole.
TEST(CursorQuestion, OnASlowLinkALineTypedDuringTheOptionListReachesTheShell) {
  TempDir dir;
  PtyTerminal term(24, 80);
  RunOptions terminal;
  terminal.answer_delay = std::chrono::milliseconds(700);
  ASSERT_TRUE(StartShell(term, dir, terminal));
  term.Type(ProgramLine() + " x\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  term.Type("echo re''ached\r");
  ASSERT_TRUE(term.WaitForText("\nreached\n", std::chrono::seconds(20))) << term.Screen();
  EXPECT_NE(term.Screen().find("PLAY ALL FILES IN LIST"), std::string::npos);
  EXPECT_EQ(Count(term.Output(), kQuestion), 0);
  EXPECT_EQ(term.Screen().find("^["), std::string::npos) << term.Screen();
}

// After seq 30 the cursor stands on the last row of a 12-row window.
TEST(FailureAtTheBottom, TheReportAndTheKeyPromptEachHaveTheirOwnRow) {
  for (const bool answers : {true, false}) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
    PtyTerminal term(12, 80);
    RunOptions terminal;
    terminal.answer_cursor_reports = answers;
    ASSERT_TRUE(StartShell(term, dir, terminal));
    term.Type("seq 30; " + ProgramLine() + " -R\r");
    ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.Screen();
    int report = 0;
    for (int row = 1; row <= 12; ++row) {
      if (term.Row(row) == "Path/File access error in module SOLFARA  at address 1000:0302") {
        report = row;
      }
    }
    ASSERT_NE(report, 0) << answers << "\n" << term.Screen();
    EXPECT_EQ(term.Row(report - 2), "30") << answers;
    EXPECT_EQ(term.Row(report - 1), "") << answers;  // the report's own line end first
    EXPECT_EQ(term.Row(report + 1), "") << answers;
    EXPECT_EQ(term.Row(report + 2), "Hit any key to return to system") << answers;
    ASSERT_TRUE(term.WaitForKeyRead());
    term.Type("x");
    ASSERT_TRUE(term.WaitFor([&] { return !term.FindProgram(); }));
  }
}

TEST(NeverAnswering, TheDialogueIsDrawnFromRow1AndAskedOnceAfterAResize) {
  TempDir dir;
  PtyTerminal term(24, 80);
  RunOptions options = Options(dir, {"-C"});
  options.answer_cursor_reports = false;
  term.Show("earlier output\r\n");
  term.Start(options);
  ASSERT_TRUE(term.WaitForText("(AND PATH?) ?"));
  EXPECT_EQ(term.Row(1), ".VOC FILE PLAYER (AND PATH?) ?");
  term.Type("play\r");
  ASSERT_TRUE(term.WaitForText("NUMBER  1 "));
  EXPECT_EQ(Count(term.Output(), kQuestion), 0);
  term.Type("abc");
  ASSERT_TRUE(term.WaitForText("END) abc"));
  ASSERT_TRUE(term.WaitForKeyRead());
  term.Resize(24, 60);
  // Asked once, unanswered: the question is drawn again on the next row all the same.
  ASSERT_TRUE(term.WaitFor([&] { return Count(term.Output(), kQuestion) == 1; }));
  ASSERT_TRUE(term.WaitFor([&] { return term.Row(3).find("abc") != std::string::npos; }))
      << term.Screen();
  ASSERT_TRUE(term.WaitForKeyRead());
  term.Resize(24, 80);
  term.Type("d\r\r");
  ASSERT_TRUE(term.WaitExit().has_value());
  EXPECT_EQ(Count(term.Output(), kQuestion), 1);
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"abcd"}));
  EXPECT_TRUE(term.InNormalState());
}

TEST(WindowSize, OneRowIsNeverAddressedPastRow1) {
  TempDir dir;
  PtyTerminal term(1, 40);
  RunOptions options = Options(dir, {"-C"});
  term.Start(options);
  ASSERT_TRUE(term.WaitForKeyRead());
  term.Type("play\r");
  term.Type(std::string(50, 'x') + "\x1b[H" + "ab" + "\r\r");
  ASSERT_TRUE(term.WaitExit().has_value());
  const auto moves = CursorMoves(term.Output());
  ASSERT_FALSE(moves.empty());
  for (const CursorMove& move : moves) {
    EXPECT_TRUE(move.row == 1 && move.column >= 1 && move.column <= 40)
        << move.row << ";" << move.column;
  }
  EXPECT_EQ(term.Output().find("\x1b[1;1r"), std::string::npos);  // no scroll region of one row
  EXPECT_EQ(dir.Read("SOLFARA.CFG").substr(30, 30), "ab" + std::string(28, 'x'));
}

// Keys as real terminals send them, typed at entry 1 after "abcdef".
TEST(TerminalKeys, TheBytesOfRealTerminals) {
  struct Case {
    const char* what;
    std::string keys;   // after "abcdef"; Enter follows
    bool erase_ctrl_h;  // stty erase ^H first
    std::string answer;
    int bells;
  } const kCases[] = {
      {"rxvt Alt+Left", "\x1b\x1b[D", false, "abcdef", 0},
      {"rxvt Alt+Del", "\x1b\x1b[D\x1b\x1b[3~", false, "abcdef", 0},
      {"rxvt Alt+F3 rings", "\x1b\x1bOR", false, "abcdef", 1},
      {"Shift+F3 rings", "\x1b[1;2R", false, "abcdef", 1},
      {"DEL is Backspace under erase ^H", "\x7f", true, "abcde", 0},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    PtyTerminal term(24, 80);
    if (c.erase_ctrl_h) {
      termios modes = term.Modes();
      modes.c_cc[VERASE] = 8;
      term.SetModes(modes);
    }
    ASSERT_TRUE(AtTheFirstEntry(term, dir)) << c.what;
    term.Type("abcdef");
    ASSERT_TRUE(term.WaitForText("END) abcdef")) << c.what;
    term.Type(c.keys);
    term.Type("\r\r");
    ASSERT_TRUE(term.WaitExit().has_value()) << c.what;
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {c.answer})) << c.what;
    EXPECT_EQ(term.Bells(), c.bells) << c.what;
  }
}

// Keys as kitty's protocol and xterm's modifyOtherKeys send them, left on by another program:
// ESC [ code ; modifiers u, typed after "abc" at the first question.
TEST(TerminalKeys, CtrlCAndEscAsCodeAndModifiersBreakOffAndErase) {
  struct Case {
    const char* what;
    std::string keys;  // Enter follows until the program ends
    std::string row;   // the first row at the end
    std::string file;
  } const kCases[] = {
      {"Ctrl+C breaks off", "\x1b[99;5u", "? abc*Break*", "untouched"},
      {"Esc erases the answer", "\x1b[27uxyz\r", "? xyz", ConfigBytes("xyz", {})},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    dir.Write("SOLFARA.CFG", "untouched");
    PtyTerminal term(24, 80);
    ASSERT_TRUE(term.StartDialogue(dir)) << c.what;
    term.Type("abc");
    ASSERT_TRUE(term.WaitForText("? abc")) << c.what;
    term.Type(c.keys);
    const std::optional<int> status = term.PressUntilExit("\r");
    ASSERT_TRUE(status.has_value()) << c.what << "\n" << term.Screen();
    EXPECT_TRUE(ExitedWithZero(*status)) << c.what;
    EXPECT_EQ(term.Row(1), ".VOC FILE PLAYER (AND PATH?) " + c.row) << c.what;
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), c.file) << c.what;
    EXPECT_TRUE(term.InNormalState()) << c.what;
  }
}

TEST(TerminalKeys, AUtf8CharacterAtTheKeyPromptIsOneKeyAndTheNextCommandRuns) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);  // a failure report
  PtyTerminal term(24, 80);
  RunOptions terminal;
  terminal.environment = {"LANG=C.UTF-8"};
  ASSERT_TRUE(StartShell(term, dir, terminal));
  term.Type(ProgramLine() + " -R\r");
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system"));
  ASSERT_TRUE(term.WaitForKeyRead());
  term.Type("\xc3\xa9");
  ASSERT_TRUE(term.WaitFor([&] { return !term.FindProgram(); }));
  term.Type("echo ne''xt\r");
  ASSERT_TRUE(term.WaitForText("\nnext\n")) << term.Screen();
  EXPECT_EQ(term.Screen().find("not found"), std::string::npos) << term.Screen();
}

}  // namespace
}  // namespace solfara::e2e
