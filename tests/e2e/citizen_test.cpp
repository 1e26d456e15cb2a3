// The program as a guest on the user's terminal, run from an interactive shell
// with job control: from a login script, in the background, under nohup, with
// keys typed ahead, under signals, resizes and small windows, other keys and
// other character sets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>
#include <thread>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;

// For text without a single quote, which would end the quoting early.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// Looks every 10 ms until the deadline. Only the file's existence counts, so a file whose content
// matters must appear complete.
bool WaitForFile(const TempDir& dir, const std::string& name,
                 std::chrono::seconds deadline = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (dir.Exists(name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A player that notes each play in a file of its own: played.1, played.2, ...
std::string NotingPlayer(const TempDir& dir) {
  // $1 is the entry being played, so the entry "1" leaves played.1.
  dir.WriteScript("player", "sleep 0.1; touch \"" + dir.path() + "/played.$1\"\n");
  return dir.File("player");
}

// Random play started from a login line must leave no trace on the terminal: no moved cursor, and
// no stray input in front of the next command.
TEST(LoginLine, TheNextCommandRunsAsTypedAndTheCursorStaysWhereTheShellLeftIt) {
  TempDir dir;
  dir.Write("SOLFARA.CFG", ConfigBytes(NotingPlayer(dir), {"1"}));
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  // The inner & lets the subshell end at once, so the prompt is back while the program still runs.
  term.Type("(cd " + Quoted(dir.path()) + " && " + ProgramLine() + " -R >/dev/null 2>&1 &)\r");
  ASSERT_TRUE(WaitForFile(dir, "played.1"));
  ASSERT_TRUE(term.WaitFor([&] { return !term.FindProgram(); }));
  const int row = term.CursorRow();
  const int column = term.CursorColumn();
  // The quotes keep the echoed command line from matching: a line "hello" can only be the
  // command's output.
  term.Type("echo he''llo\r");
  ASSERT_TRUE(term.WaitForText("\nhello\n"));
  EXPECT_EQ(term.Screen().find("not found"), std::string::npos) << term.Screen();
  // This sequence asks the terminal where its cursor is. The answer would arrive as typed input
  // and end up in the shell's next command.
  EXPECT_EQ(term.Output().find("\x1b[6n"), std::string::npos);
  // The shell's prompt was where the shell had left the cursor, not moved by the program.
  EXPECT_EQ(term.Row(row).substr(0, 3), "sh>");
  // The prompt takes four columns, which leaves the cursor in the fifth.
  EXPECT_EQ(column, 5);
}

TEST(Background, ListPlayInTheBackgroundPlaysEveryEntryAndIsNeverStopped) {
  TempDir dir;
  dir.Write("SOLFARA.CFG", ConfigBytes(NotingPlayer(dir), {"1", "2", "3"}));
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  // With tostop even a write to the terminal would stop a background job.
  term.Type("stty tostop; " + ProgramLine() + " -L >/dev/null 2>&1 &\r");
  for (const char* name : {"played.1", "played.2", "played.3"}) {
    ASSERT_TRUE(WaitForFile(dir, name)) << name << "\n" << term.Screen();
  }
  term.Type("wait; echo wai''ted\r");
  ASSERT_TRUE(term.WaitForText("\nwaited\n"));
  EXPECT_EQ(term.Screen().find("Stopped"), std::string::npos) << term.Screen();
  term.Type("stty -tostop\r");
}

TEST(Background, TheDialogueInTheBackgroundIsStoppedUntilItIsBroughtToTheForeground) {
  TempDir dir;
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  term.Type(ProgramLine() + " -C &\r");
  // Stopped as a whole, which the shell is told of before it reads the next line.
  ASSERT_TRUE(term.WaitFor([&] { return term.ProgramStopped(); })) << term.Screen();
  // What the shell prints from here on: its echo of the command line, above, holds the path.
  const std::size_t before_jobs = term.Output().size();
  term.Type("jobs\r");
  ASSERT_TRUE(term.WaitForOutput("Stopped", before_jobs)) << term.Screen();
  EXPECT_EQ(term.Screen().find("(AND PATH?)"), std::string::npos) << "nothing drawn meanwhile";
  term.Type("fg\r");
  ASSERT_TRUE(term.WaitForText("(AND PATH?) ?")) << term.Screen();
  term.Type("play\r");
  ASSERT_TRUE(term.WaitForText("NUMBER  1 "));
  term.Type("A.VOC\r\r");
  ASSERT_TRUE(term.WaitFor([&] { return !term.FindProgram(); }));
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"A.VOC"}));
}

TEST(Background, NohupListPlayGoesOnAfterTheTerminalHasGoneAndItsPlayersIgnoreTheHangUp) {
  if (Emulated()) {
    GTEST_SKIP() << "under qemu, the emulator's own handlers stand over the signals the program "
                    "ignores: a player started under nohup does not ignore SIGHUP (its SigIgn "
                    "is 0, natively 1)";
  }
  TempDir dir;
  // The mask is written under another name and then moved, so that WaitForFile cannot find ign.1
  // before its line is in it. /proc/self is grep itself here, but ignored signals are inherited,
  // so its mask shows what the player was started with.
  dir.WriteScript("player", "sleep 0.5; grep '^SigIgn:' /proc/self/status > \"" + dir.path() +
                                "/tmp.$1\"; mv \"" + dir.path() + "/tmp.$1\" \"" + dir.path() +
                                "/ign.$1\"\n");
  dir.Write("SOLFARA.CFG", ConfigBytes(dir.File("player"), {"1", "2", "3"}));
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  term.Type("nohup " + ProgramLine() + " -L >/dev/null 2>&1 &\r");
  // The hang-up must find the program running, or the test would show nothing about surviving it.
  ASSERT_TRUE(term.WaitFor([&] { return term.FindProgram().has_value(); }));
  term.Hangup();
  for (const char* name : {"ign.1", "ign.2", "ign.3"}) {
    ASSERT_TRUE(WaitForFile(dir, name)) << name;
    std::smatch mask;
    const std::string line = dir.Read(name);
    ASSERT_TRUE(std::regex_search(line, mask, std::regex("SigIgn:\\s*([0-9a-f]+)"))) << line;
    // Bit 0 of the mask stands for signal 1, SIGHUP: a mask ending in 1 passes, one ending in 6
    // does not.
    EXPECT_EQ(std::stoull(mask[1].str(), nullptr, 16) & 1U, 1U) << "SIGHUP ignored: " << line;
  }
}

TEST(TypedAhead, ALineTypedWhileThePlayerRunsReachesTheShell) {
  TempDir dir;
  // The player runs until the test makes the file "typed", so the line is certain to be typed
  // during the play, however slow the host.
  dir.WriteScript("player", "touch \"" + dir.path() + "/playing\"; while [ ! -e \"" + dir.path() +
                                "/typed\" ]; do sleep 0.05; done\n");
  dir.Write("SOLFARA.CFG", ConfigBytes(dir.File("player"), {"1"}));
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  term.Type(ProgramLine() + " -L\r");
  ASSERT_TRUE(WaitForFile(dir, "playing"));
  term.Type("echo after''wards\r");
  ASSERT_TRUE(term.WaitForText("echo after''wards"));  // echoed: it is in the terminal
  dir.Write("typed", "");
  ASSERT_TRUE(term.WaitForText("\nafterwards\n")) << term.Screen();
}

TEST(TypedAhead, TheKeyPromptTakesOneKeyAndTheRestReachesTheShell) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("SOLFARA.CFG").c_str(), 0666), 0);  // refused: a failure report
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  term.Type(ProgramLine() + " -R\r");
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system"));
  // The prompt throws away keys typed before it starts to read, so typing any earlier could lose
  // the command along with the x.
  ASSERT_TRUE(term.WaitForKeyRead());
  // The x answers the prompt. Had more been taken, the echo would not run whole; had the x been
  // left, the shell would show "xecho".
  term.Type("xecho re''st\r");
  ASSERT_TRUE(term.WaitForText("\nrest\n")) << term.Screen();
  EXPECT_EQ(term.Screen().find("xecho"), std::string::npos) << term.Screen();
}

// A line pasted right behind the key that ends the program waits while the terminal is raw,
// its Enter a CR: the shell must get it as typed in the terminal's normal mode, its line end
// a line end, also a shell that reads cooked lines (dash) and has no line editor of its own.
TEST(TypedAhead, ALinePastedBehindTheLastKeyRunsInEveryShell) {
  const struct {
    const char* name;
    std::vector<std::string> command;
  } kShells[] = {
      {"dash", {"dash", "-i"}},
      {"bash", {"bash", "--norc", "--noprofile", "-i"}},
      {"zsh", {"zsh", "-f", "-i"}},
  };
  const struct {
    const char* what;
    const char* args;
    const char* waits_for;  // the question or prompt at which the key is typed
    const char* key;        // ends the program
  } kEnds[] = {
      {"after the last answer", " -C", "NUMBER  1 ", "\r"},
      {"after the key prompt's key", " -R", "Hit any key to return to system", "x"},
  };
  for (const auto& shell : kShells) {
    for (const auto& end : kEnds) {
      const std::string what = std::string(shell.name) + ", " + end.what;
      TempDir dir;
      if (std::string(end.args) == " -R") {
        ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0) << what;  // a failure
      }
      PtyTerminal term(24, 80);
      RunOptions terminal;
      terminal.command = shell.command;
      ASSERT_TRUE(StartShell(term, dir, terminal)) << what << "\n" << term.Screen();
      term.Type(ProgramLine() + end.args + "\r");
      if (std::string(end.args) == " -C") {
        ASSERT_TRUE(term.WaitForText("(AND PATH?) ?")) << what << "\n" << term.Screen();
        term.Type("play\r");
      }
      ASSERT_TRUE(term.WaitForText(end.waits_for)) << what << "\n" << term.Screen();
      ASSERT_TRUE(term.WaitForKeyRead()) << what;
      // One write: the pasted line is in the terminal before the program reads its key.
      term.Type(std::string(end.key) + "touch xpst\r");
      ASSERT_TRUE(term.WaitFor([&] { return !term.FindProgram(); })) << what;
      term.Type("touch done\r");
      ASSERT_TRUE(term.WaitFor([&] { return dir.Exists("done"); })) << what << "\n"
                                                                    << term.Screen();
      EXPECT_TRUE(dir.Exists("xpst")) << what << "\n" << term.Screen();
    }
  }
}

TEST(TypedAhead, AnswersTypedBeforeTheDialogueStartsMakeTheConfiguration) {
  TempDir dir;
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartShell(term, dir));
  // The quotes keep the shell's echo of the line from reading as the word it prints, wherever
  // the line wraps.
  term.Type(UntilTyped(dir) + "; " + ProgramLine() + " -C; echo con''figured\r");
  // Typed before the program starts: the terminal cooks them, Enter arriving as LF.
  ASSERT_TRUE(TypeAhead(term, dir, "play\rA.VOC\rB.VOC\r\r")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("\nconfigured\n", std::chrono::seconds(20))) << term.Screen();
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"A.VOC", "B.VOC"}));
}

TEST(Signals, EverySignalThatEndsTheProgramGivesTheTerminalBackFirst) {
  for (const int signal_number : {SIGUSR1, SIGALRM, SIGUSR2, SIGVTALRM, SIGTERM, SIGHUP}) {
    TempDir dir;
    PtyTerminal term(24, 80);
    // Taken before the program starts: these are the modes it has to put back.
    const termios before = term.Modes();
    ASSERT_TRUE(term.StartDialogue(dir));
    ASSERT_TRUE(term.WaitForKeyRead());
    term.Signal(signal_number);
    const std::optional<int> status = term.WaitExit();
    ASSERT_TRUE(status.has_value());
    // The program has to die of the signal itself rather than exit with a code, so that its parent
    // sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << signal_number;
    EXPECT_TRUE(SameModes(before, term.Modes())) << signal_number;
    EXPECT_TRUE(term.InNormalState()) << signal_number;
    // A dialogue cut off before its end writes no configuration.
    EXPECT_FALSE(dir.Exists("SOLFARA.CFG"));
  }
}

TEST(WindowSize, AfterAShrinkTheQuestionsScrollAboveTheNewLastRow) {
  TempDir dir;
  PtyTerminal term(25, 80);
  ASSERT_TRUE(term.StartDialogue(dir));
  term.Type("play\r");
  // The player's question is on row 1 and entry k's on row k + 1, so eighteen answers bring the
  // next question to row 20, well below the coming last row.
  for (int k = 1; k <= 18; ++k) {
    ASSERT_TRUE(term.WaitForText("NUMBER  " + std::to_string(k) + " "));
    term.Type("E" + std::to_string(k) + "\r");
  }
  ASSERT_TRUE(term.WaitForText("NUMBER  19 "));  // on row 20
  ASSERT_TRUE(term.WaitForKeyRead());
  // Only output from here on is checked; earlier moves could rightly go below row 15.
  const std::size_t before = term.Output().size();
  term.Resize(15, 80);
  term.Type("E19\r");
  ASSERT_TRUE(term.WaitForText("NUMBER  20 "));
  term.Type("E20\r");
  const std::optional<int> status = term.WaitExit();
  ASSERT_TRUE(status.has_value());
  const std::string after = term.Output().substr(before);
  EXPECT_NE(after.find("\x1b[1;14r"), std::string::npos) << "the scroll region of the new size";
  for (const CursorMove& move : CursorMoves(after)) {
    EXPECT_GE(move.row, 1);
    // Row 15 is outside the window: reached only to scroll the whole screen by a line feed.
    // (The terminal's output processing sends that line feed as CR LF.)
    if (move.row >= 15) {
      EXPECT_EQ(move.next, '\r') << move.row << ";" << move.column;
    }
  }
  EXPECT_EQ(term.Row(15), "");
  // The last answer's line end scrolled the window once more.
  EXPECT_NE(term.Row(13).find("NUMBER  20  ([ENTER] ALONE TO END) E20"), std::string::npos)
      << term.Screen();
  EXPECT_NE(term.Row(12).find("NUMBER  19  ([ENTER] ALONE TO END) E19"), std::string::npos)
      << term.Screen();
  // Each name takes 30 bytes and the player's comes first, so entry 19 starts at byte 570.
  EXPECT_EQ(dir.Read("SOLFARA.CFG").substr(19 * 30, 3), "E19");
}

TEST(WindowSize, ATinyWindowIsNeverAddressedOutsideItself) {
  TempDir dir;
  PtyTerminal term(4, 40);
  RunOptions options = Options(dir, {"-C"});
  term.Start(options);
  ASSERT_TRUE(term.WaitForText("?"));
  // A line of four rows and more, edited from its start.
  term.Type("play\r" + std::string(150, 'x'));
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Screen().find("xxxxxxxxxx\n") != std::string::npos; }));
  term.Type("\x1b[H");
  // Ins, two letters at the start of the line, End, then one Enter for the entry and one to end
  // the list.
  term.Type("\x1b[2~ab\x1b[F\r\r");
  const std::optional<int> status = term.WaitExit();
  ASSERT_TRUE(status.has_value());
  const auto moves = CursorMoves(term.Output());
  ASSERT_FALSE(moves.empty());
  // Every move of the whole run is checked, those made while the long line wraps and scrolls
  // included.
  for (const CursorMove& move : moves) {
    EXPECT_TRUE(move.row >= 1 && move.row <= 4 && move.column >= 1 && move.column <= 40)
        << move.row << ";" << move.column;
  }
  // Bytes 30 to 59 hold the first entry. Of the long line only 30 characters are kept: "ab" and 28
  // of the x.
  EXPECT_EQ(dir.Read("SOLFARA.CFG").substr(30, 30), "ab" + std::string(28, 'x'));
}

TEST(Keys, AltEnterAndOtherAltKeysChangeNothing) {
  TempDir dir;
  PtyTerminal term(24, 80);
  ASSERT_TRUE(AtTheFirstEntry(term, dir));
  term.Type("abc");
  term.Type("\x1b\r");  // Alt+Enter: Esc and Enter at once
  term.Type("\x1b ");   // Alt+Space
  term.Type("\x1b.");   // Alt+.
  term.Type("d\r\r");
  ASSERT_TRUE(term.WaitExit().has_value());
  // A key taken without its Alt would show here: Enter would part "abc" from "d", and the blank or
  // the dot would stand between them.
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"abcd"}));
}

TEST(Keys, TheCursorOnTheFirstCellOfAWrappedRowStandsOnItsCharacter) {
  TempDir dir;
  PtyTerminal term(24, 80);
  ASSERT_TRUE(AtTheFirstEntry(term, dir));
  // 44 columns of question and 36 of answer fill row 2; klmn goes on to row 3.
  term.Type(std::string(36, 'a') + "klmn");
  ASSERT_TRUE(term.WaitForText("\nklmn\n"));
  // Four steps left lead from behind the n to the k, in column 1 of row 3. A cursor left at the
  // end of row 2 would be one cell off its character.
  term.Type("\x1b[D\x1b[D\x1b[D\x1b[D");
  ASSERT_TRUE(term.WaitFor([&] { return term.CursorRow() == 3 && term.CursorColumn() == 1; }))
      << term.CursorRow() << "," << term.CursorColumn();
  term.Type("\r");
  ASSERT_TRUE(term.WaitForText("NUMBER  2 "));
  EXPECT_EQ(term.Row(3), "klmn");
  // Enter came with the cursor at the start of the answer's last row; the next question must still
  // begin below that row, not over it.
  EXPECT_EQ(term.Row(4).substr(0, 17), ".VOC FILE NUMBER ");
  term.Type("\r");
  ASSERT_TRUE(term.WaitExit().has_value());
}

TEST(Locale, UnderTheCLocaleNoByteFrom80hOnReachesTheTerminal) {
  TempDir dir;
  PtyTerminal term(24, 80);
  RunOptions options = Options(dir, {"-C"});
  options.environment = {"LANG", "LC_ALL=C"};
  term.Start(options);
  ASSERT_TRUE(term.WaitForText("(AND PATH?) ?"));
  term.Type("play\r");
  ASSERT_TRUE(term.WaitForText("NUMBER  1 "));
  // Two bytes of a UTF-8 character, a control code, and 9B, which some terminals take as the start
  // of a control sequence.
  term.Type("caf\xc3\xa9\x01\x9b.voc\r\r");
  ASSERT_TRUE(term.WaitExit().has_value());
  for (const char c : term.Output()) {
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "byte " << static_cast<int>(c & 0xFF);
  }
  // One question mark for each of the bytes C3, A9, 01 and 9B: the two bytes of the accented
  // letter count separately here.
  EXPECT_NE(term.Screen().find("caf????.voc"), std::string::npos) << term.Screen();
  // The bytes themselves reach the file unchanged.
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"caf\xc3\xa9\x01\x9b.voc"}));
}

}  // namespace
}  // namespace solfara::e2e
