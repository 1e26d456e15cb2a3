#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sstream>

#include "failure_of.h"
#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;
using testing::FailureMessageOf;

// A shell that writes each of its arguments in brackets to a log, one run a line.
void WriteRecordingShell(const TempDir& dir) {
  dir.WriteScript("record.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" +
                                   dir.File("log") + "\"\nprintf '\\n' >> \"" + dir.File("log") +
                                   "\"\n");
}

TEST(PlaybackEndToEnd, TheInterpreterGetsDashCAndThePlayLineByteForByte) {
  TempDir dir;
  WriteRecordingShell(dir);
  dir.Write("SOLFARA.CFG",
            ConfigBytes("play -q", {"A.VOC", " two  blanks", "caf\xc3\xa9.voc", ""}));
  RunOptions options = Options(dir, {"-L"});
  options.environment = {"COMSPEC=" + dir.File("record.sh")};
  const Captured run = RunWithoutTerminal(options);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(dir.Read("log"),
            "[-c][play -q A.VOC]\n"
            "[-c][play -q  two  blanks]\n"
            "[-c][play -q caf\xc3\xa9.voc]\n");
  EXPECT_EQ(run.out, "");
}

TEST(PlaybackEndToEnd, WithoutComspecBinShRunsThePlayerAndFailuresDoNotStopTheList) {
  TempDir dir;
  dir.WriteScript("player", "echo \"played $1\" >> \"" + dir.File("log") + "\"\nexit 3\n");
  dir.Write("SOLFARA.CFG", ConfigBytes(dir.File("player"), {"1.VOC", "2.VOC", "3.VOC"}));
  RunOptions options = Options(dir, {"-L"});
  Captured run = RunWithoutTerminal(options);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(dir.Read("log"), "played 1.VOC\nplayed 2.VOC\nplayed 3.VOC\n");

  // A player that is missing: the shell says so, and every entry is still run.
  dir.Write("SOLFARA.CFG",
            ConfigBytes("/nonexistent/player", {"1; echo 1 >> log2", "2; echo 2 >> log2"}));
  run = RunWithoutTerminal(options);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(dir.Read("log2"), "1\n2\n");
}

TEST(PlaybackEndToEnd, RandomPlayRunsOneEntryAndNothingConfiguredRings) {
  TempDir dir;
  WriteRecordingShell(dir);
  dir.Write("SOLFARA.CFG", ConfigBytes("p", {"ONE.VOC"}));
  RunOptions options = Options(dir, {"-R"});
  options.environment = {"COMSPEC=" + dir.File("record.sh")};
  Captured run = RunWithoutTerminal(options);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(dir.Read("log"), "[-c][p ONE.VOC]\n");

  dir.Write("SOLFARA.CFG", ConfigBytes("p", {}));
  run = RunWithoutTerminal(options);
  EXPECT_EQ(run.out, "\aPROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE\r\n");
  EXPECT_EQ(dir.Read("log"), "[-c][p ONE.VOC]\n");
}

constexpr const char* kKeyPrompt = "Hit any key to return to system";

bool RefusedByTheLoader(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 127;
}

TEST(PlaybackEndToEnd, AHugeEnvironmentInASmallAddressSpaceIsOutOfMemoryOrAPlayNeverAnAbort) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizer's runtime cannot start in an address space of a few megabytes";
  }
  if (Emulated()) {
    GTEST_SKIP() << "under qemu, the emulator itself cannot start in an address space of a few "
                    "megabytes: it ends by SIGSEGV in 4 to 8 MB, and in 64 MB cannot allocate "
                    "its 128 MB translation buffer";
  }
  TempDir dir;
  WriteRecordingShell(dir);
  dir.Write("SOLFARA.CFG", ConfigBytes("p", {"A.VOC", "B.VOC"}));
  RunOptions base = Options(dir, {});
  // Copied whole for every command run: far more than the address space holds.
  for (int i = 0; i < 100000; ++i) base.environment.push_back("E" + std::to_string(i) + "=");
  base.environment.push_back("COMSPEC=" + dir.File("record.sh"));
  for (const char* option : {"-R", "-L"}) {
    for (const long megabytes : {4, 6, 8}) {
      SCOPED_TRACE(std::string(option) + " in " + std::to_string(megabytes) + " MB");
      RunOptions options = base;
      options.args = {option};
      options.address_space_limit = megabytes << 20;
      const std::string log_before = dir.Exists("log") ? dir.Read("log") : "";
      const Captured run = RunWithoutTerminal(options);
      // The system's loader may find no room for the C library: it says so and ends with 127.
      if (RefusedByTheLoader(run.status) && run.out.empty()) continue;
      EXPECT_TRUE(ExitedWithZero(run.status)) << "status " << run.status;
      const bool reported =
          FailureMessageOf(run.out) == "Out of memory" || run.out == "\r\nOut of memory\r\n";
      const bool played = dir.Exists("log") && dir.Read("log") != log_before;
      EXPECT_TRUE(reported || played) << run.out;

      // On a terminal the report waits for a key, and the terminal is given back.
      PtyTerminal term(24, 80);
      const termios before = term.Modes();
      const std::string log_then = dir.Exists("log") ? dir.Read("log") : "";
      const auto played_now = [&] { return dir.Exists("log") && dir.Read("log") != log_then; };
      term.Start(options);
      const auto prompt = [&] { return term.Screen().find(kKeyPrompt) != std::string::npos; };
      ASSERT_TRUE(term.WaitFor(
          [&] { return prompt() || term.WaitExit(std::chrono::milliseconds(0)).has_value(); }));
      const std::optional<int> status = prompt() ? term.PressUntilExit(" ") : term.WaitExit();
      const bool shown = term.Screen().find("Out of memory in module SOLFARA") != std::string::npos;
      ASSERT_TRUE(status.has_value());
      EXPECT_TRUE(ExitedWithZero(*status)) << "status " << *status;
      EXPECT_TRUE(shown || played_now()) << term.Screen();
      EXPECT_TRUE(SameModes(before, term.Modes()));
      EXPECT_TRUE(term.InNormalState());
    }
  }
}

TEST(PlaybackEndToEnd, NothingConfiguredRingsTheTerminalsBellAndSaysSo) {
  TempDir dir;
  dir.Write("SOLFARA.CFG", ConfigBytes("p", {}));
  PtyTerminal term(24, 80);
  term.Show("\x1b[4;1H");
  RunOptions options = Options(dir, {"-R"});
  term.Start(options);
  ASSERT_TRUE(term.WaitExit().has_value());
  EXPECT_EQ(term.Bells(), 1);
  EXPECT_EQ(term.Row(4), "PROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE");
  EXPECT_EQ(term.CursorRow(), 5);
  EXPECT_TRUE(term.InNormalState());
}

TEST(PlaybackEndToEnd, AnInterpreterThatCannotStartIsReportedAfterTheTerminalIsTakenBack) {
  TempDir dir;
  dir.Write("SOLFARA.CFG", ConfigBytes("p", {"A"}));
  PtyTerminal term(24, 80);
  const termios before = term.Modes();
  RunOptions options = Options(dir, {"-L"});
  options.environment = {"COMSPEC=/nonexistent"};
  term.Start(options);
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system"));
  EXPECT_NE(term.Screen().find("Illegal function call in module SOLFARA  at address 1000:02BA"),
            std::string::npos);
  ASSERT_TRUE(term.PressUntilExit(" ").has_value());
  EXPECT_EQ(before.c_lflag, term.Modes().c_lflag);
  EXPECT_TRUE(term.InNormalState());
}

std::size_t Questions(const PtyTerminal& term) {
  std::size_t questions = 0;
  for (std::size_t at = term.Output().find("\x1b[6n"); at != std::string::npos;
       at = term.Output().find("\x1b[6n", at + 1)) {
    ++questions;
  }
  return questions;
}

// How many pread64 calls the program makes before it reads record 1 (a dynamically linked
// build reads its libraries so), counted in a trial run.
int ReadsBeforeTheFirstRecord() {
  TempDir dir;
  RunOptions trial = Options(dir, {"-L"});
  trial.wrapper = {"strace", "-qq", "-o", dir.File("calls"), "-e", "trace=pread64"};
  (void)RunWithoutTerminal(trial);
  std::istringstream calls(dir.Read("calls"));
  int before = 0;
  for (std::string line; std::getline(calls, line) && line.find(", 30, 0)") == std::string::npos;) {
    ++before;
  }
  return before;
}

TEST(PlaybackEndToEnd, AReportAfterAPlayerOnTheLastRowScrollsWithTheTerminalAskingNothing) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  TempDir dir;
  dir.WriteScript("player", "printf 'one\\ntwo\\nthree'\n");
  dir.Write("SOLFARA.CFG", ConfigBytes(dir.File("player"), {"A", "B"}));
  PtyTerminal term(10, 40);
  term.Show("\x1b[8;1H");
  RunOptions options = Options(dir, {"-L"});
  // Reading entry 2, after the first play, meets a disk error.
  const std::string third_record = std::to_string(ReadsBeforeTheFirstRecord() + 3);
  options.wrapper = {
      "strace", "-qq",           "-o", "/dev/null",
      "-e",     "trace=pread64", "-e", "inject=pread64:error=EIO:when=" + third_record};
  term.Start(options);
  ASSERT_TRUE(term.WaitForText("Hit any key"));
  ASSERT_TRUE(term.WaitForKeyRead());
  term.Type("x");
  ASSERT_TRUE(term.WaitExit().has_value());
  // The player ended on row 10. The report follows where it left the cursor: its own line
  // end, its text wrapped by the terminal, the key prompt's line, each line end on the last
  // row scrolling the whole screen; and the key's line end last.
  EXPECT_EQ(term.Row(3), "one");
  EXPECT_EQ(term.Row(4), "two");
  EXPECT_EQ(term.Row(5), "three");
  EXPECT_EQ(term.Row(6), "Device I/O error in module SOLFARA  at a");
  EXPECT_EQ(term.Row(7), "ddress 1000:0290");
  EXPECT_EQ(term.Row(8), "");
  EXPECT_EQ(term.Row(9), "Hit any key to return to system");
  EXPECT_EQ(term.CursorRow(), 10);
  EXPECT_EQ(term.CursorColumn(), 1);
  EXPECT_EQ(Questions(term), 0U);
  EXPECT_EQ(term.Output().find('\x1b'), std::string::npos);  // no sequence at all
  EXPECT_TRUE(term.InNormalState());
}

TEST(PlaybackEndToEnd, ListPlayThatPrintsNothingAsksNothingAndLeavesTheCursorToThePlayers) {
  for (const bool answers : {true, false}) {
    TempDir dir;
    dir.WriteScript("player", "printf \"$1 \"\n");
    dir.Write("SOLFARA.CFG", ConfigBytes(dir.File("player"), {"1", "2", "3", "4", "5"}));
    PtyTerminal term(24, 80);
    term.Show("\x1b[24;1H$ ");
    RunOptions options = Options(dir, {"-L"});
    options.answer_cursor_reports = answers;
    term.Start(options);
    const std::optional<int> status = term.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(ExitedWithZero(*status));
    EXPECT_EQ(Questions(term), 0U);
    EXPECT_EQ(term.Row(24), "$ 1 2 3 4 5");
    EXPECT_EQ(term.CursorRow(), 24);
    EXPECT_EQ(term.CursorColumn(), 13);
    EXPECT_EQ(term.Output(), "1 2 3 4 5 ") << "nothing of the program's own reached the terminal";
  }
}

TEST(PlaybackEndToEnd, ThePlayerGetsTheTerminalInItsNormalMode) {
  TempDir dir;
  dir.WriteScript("player", "read line; echo \"got $line\" > \"" + dir.File("log") + "\"\n");
  dir.Write("SOLFARA.CFG", ConfigBytes(dir.File("player"), {"A"}));
  PtyTerminal term(24, 80);
  const termios before = term.Modes();
  RunOptions options = Options(dir, {"-R"});
  term.Start(options);
  ASSERT_TRUE(term.WaitFor([&] { return term.Modes().c_lflag == before.c_lflag; }));
  term.Type("hello\r");
  ASSERT_TRUE(term.WaitForText("hello"));  // echoed by the terminal's own line discipline
  ASSERT_TRUE(term.WaitExit().has_value());
  EXPECT_EQ(dir.Read("log"), "got hello\n");
  EXPECT_TRUE(term.InNormalState());
}

TEST(PlaybackEndToEnd, CtrlCWhileThePlayerRunsStopsThePlayerNotTheList) {
  TempDir dir;
  dir.WriteScript("player", "echo \"start $1\" >> \"" + dir.File("log") +
                                "\"\n"
                                "[ \"$1\" = 1 ] && { echo ready > \"" +
                                dir.File("ready") +
                                "\"; sleep 5; }\n"
                                "echo \"end $1\" >> \"" +
                                dir.File("log") + "\"\n");
  dir.Write("SOLFARA.CFG", ConfigBytes(dir.File("player"), {"1", "2"}));
  PtyTerminal term(24, 80);
  RunOptions options = Options(dir, {"-L"});
  options.environment = {"COMSPEC=/bin/sh"};
  term.Start(options);
  ASSERT_TRUE(term.WaitFor([&] { return dir.Exists("ready"); }));
  term.Type("\x03");  // the terminal sends SIGINT to the foreground group
  const std::optional<int> status = term.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_EQ(dir.Read("log"), "start 1\nstart 2\nend 2\n");
}

}  // namespace
}  // namespace solfara::e2e
