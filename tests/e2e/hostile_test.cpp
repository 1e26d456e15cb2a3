// The built program under hostile conditions: closed and full handles, odd
// input, signals, odd terminals and odd configuration files. Nothing may
// crash, hang, leave the terminal raw, or end with another exit code than 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;

// The player's name, one file to play, and an empty answer that ends the list, so a finished
// dialogue leaves ConfigBytes("play", {"A.VOC"}).
constexpr const char* kAnswers = "play\rA.VOC\r\r";

// COMSPEC is /bin/true, so a play that is started succeeds without doing anything. The descriptors
// in closed are closed in the child before its input is opened.
Captured RunIn(const TempDir& dir, std::vector<std::string> args, const std::string& input,
               std::vector<int> closed = {}) {
  RunOptions options;
  options.args = std::move(args);
  options.directory = dir.path();
  options.environment = {"COMSPEC=/bin/true"};
  options.closed = std::move(closed);
  return RunWithoutTerminal(options, input);
}

TEST(HostileHandles, ClosedStandardOutputLosesTheOutputButNotTheFile) {
  TempDir dir;
  EXPECT_TRUE(ExitedWithZero(RunIn(dir, {}, "", {1}).status));
  const Captured run = RunIn(dir, {"-C"}, kAnswers, {1});
  EXPECT_TRUE(ExitedWithZero(run.status));
  // The prompts went nowhere; above all not into the configuration file.
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"A.VOC"}));

  // Nor the output of a player, which inherits the open configuration file.
  const std::string config = ConfigBytes("echo", {"PLAYED"});
  // A file opened while 1 is closed can get number 1 as the lowest free one. The player's echo
  // would then write PLAYED into the list itself, which the comparison with config would show.
  dir.Write("SOLFARA.CFG", config);
  RunOptions options = Options(dir, {"-L"});
  options.environment = {"COMSPEC=/bin/sh"};
  options.closed = {1};
  EXPECT_TRUE(ExitedWithZero(RunWithoutTerminal(options).status));
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), config);
}

TEST(HostileHandles, ClosedStandardInputIsTheEndOfInput) {
  TempDir dir;
  dir.Write("SOLFARA.CFG", "keep");
  // With 0 closed, the child's input file opens as 0, is duplicated onto itself and then closed,
  // so the program really starts without descriptor 0.
  const Captured run = RunIn(dir, {"-C"}, "", {0});
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_NE(run.out.find("Input past end of file"), std::string::npos);
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), "keep");
}

TEST(HostileHandles, AFullDeviceAsStandardOutput) {
  TempDir dir;
  // The three runs share one folder and -C comes last, so the file checked after the loop is the
  // one the dialogue wrote while its prompts failed.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-R"}, {"-C"}}) {
    RunOptions options;
    options.args = args;
    options.directory = dir.path();
    // Each write to this device fails with ENOSPC. It also replaces the capture pipe, so only the
    // exit status and the file can be checked.
    options.stdout_file = "/dev/full";
    const Captured run = RunWithoutTerminal(options, kAnswers);
    EXPECT_TRUE(ExitedWithZero(run.status));
  }
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"A.VOC"}));
}

// Forked by hand because RunWithoutTerminal keeps the read end open. Here it is closed before the
// fork, so no process holds it and the first write meets EPIPE or SIGPIPE. SIGPIPE is set back to
// its default, which would kill a program that does not handle it, and the test would see that in
// the status.
TEST(HostileHandles, APipeWhoseReaderHasGone) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  std::vector<std::string> argv = Runs({ProgramPath(), "-x"});
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], 1);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(pointers[0], pointers.data());
    // Reached when execv fails; 127 makes the check for exit code 0 fail.
    _exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(ExitedWithZero(status));
}

TEST(HostileInput, BinaryStandardInput) {
  // A fixed seed gives the same inputs on each run, so the round number printed with a failure is
  // enough to repeat it.
  std::mt19937 random(20261220);
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    std::string input(1 + random() % 3000, '\0');
    for (char& c : input) c = static_cast<char>(random());
    const Captured run = RunIn(dir, {"-C"}, input);
    EXPECT_TRUE(ExitedWithZero(run.status)) << round;
    // Random bytes may or may not carry the dialogue to its end, so the file may be missing. If it
    // is there it must be whole: 630 bytes, which is 21 records of 30.
    if (dir.Exists("SOLFARA.CFG")) {
      EXPECT_EQ(dir.Read("SOLFARA.CFG").size(), 630U) << round;
    }
  }
}

TEST(HostileInput, ALineOfAMegabyte) {
  TempDir dir;
  // The first CR ends the long answer for the player, the second is an empty file name that ends
  // the list at once, hence no entries.
  const Captured run = RunIn(dir, {"-C"}, std::string(1 << 20, 'x') + "\r\r");
  EXPECT_TRUE(ExitedWithZero(run.status));
  // The answer kept what fitted in whole groups of 16; the file holds its first 30 bytes.
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes(std::string(30, 'x'), {}));
}

TEST(HostileTerminal, TermUnsetOrDumbChangesNothing) {
  std::vector<std::string> screens;
  // The bare word TERM takes the variable out of the child's environment, where TERM=xterm is
  // otherwise set.
  for (const char* term : {"TERM=xterm", "TERM", "TERM=dumb"}) {
    TempDir dir;
    PtyTerminal pty(24, 80);
    pty.Show("\x1b[3;1H");
    RunOptions options;
    options.directory = dir.path();
    options.environment = {term};
    pty.Start(options);
    const std::optional<int> status = pty.WaitExit();
    ASSERT_TRUE(status.has_value()) << term;
    EXPECT_TRUE(ExitedWithZero(*status)) << term;
    // Taken before InNormalState, which draws its own test characters over the screen.
    screens.push_back(pty.Screen());
    EXPECT_TRUE(pty.InNormalState()) << term;
  }
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_EQ(screens[2], screens[0]);
}

TEST(HostileTerminal, AWindowResizedDuringTheDialogue) {
  TempDir dir;
  PtyTerminal pty(24, 80);
  const termios before = pty.Modes();
  ASSERT_TRUE(pty.StartDialogue(dir));
  pty.Type("pl");
  // Waiting for the echo makes sure the first half of the answer was read at the old size, so the
  // resize falls in the middle of one answer.
  ASSERT_TRUE(pty.WaitForText("? pl"));
  pty.Resize(30, 100);
  pty.Type("ay\r");
  ASSERT_TRUE(pty.WaitForText("([ENTER] ALONE TO END)"));
  pty.Resize(20, 60);
  pty.Type("A.VOC\r\r");
  const std::optional<int> status = pty.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"A.VOC"}));
  EXPECT_TRUE(SameModes(before, pty.Modes()));
  EXPECT_TRUE(pty.InNormalState());
}

TEST(HostileTerminal, BinaryInputWithTheScreenOnATerminal) {
  std::mt19937 random(7);
  std::string input(2000, '\0');
  for (char& c : input) c = static_cast<char>(random());
  TempDir dir;
  dir.Write("input", input);
  PtyTerminal pty(24, 80);
  const termios before = pty.Modes();
  RunOptions options = Options(dir, {"-C"});
  // The dialogue reads its answers from the file while the terminal stays its screen and its
  // keyboard for single keys.
  options.stdin_file = dir.File("input");
  pty.Start(options);
  const std::optional<int> status = pty.PressUntilExit(" ");  // a break needs a key at the prompt
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_TRUE(SameModes(before, pty.Modes()));
  EXPECT_TRUE(pty.InNormalState());
}

TEST(HostileConfig, FilesOfAnySize) {
  std::mt19937 random(42);
  std::string noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Sizes on both sides of the 30-byte record, a complete file, and two that are longer than the
  // 630 bytes of a complete one.
  const std::vector<std::string> kContents = {
      "",
      "p",
      std::string(29, 'p'),
      std::string(31, 'p'),
      ConfigBytes("p", {"A", "B"}),
      std::string(10'000, 'q'),
      noise,
  };
  for (const std::string& contents : kContents) {
    for (const char* option : {"-L", "-R"}) {
      TempDir dir;
      dir.Write("SOLFARA.CFG", contents);
      const Captured run = RunIn(dir, {option}, "");
      EXPECT_TRUE(ExitedWithZero(run.status)) << option << " " << contents.size();
      // Playing must leave the list as it was, even when it is cut short or is noise.
      EXPECT_EQ(dir.Read("SOLFARA.CFG"), contents) << option << " " << contents.size();
    }
    TempDir dir;
    dir.Write("SOLFARA.CFG", contents);
    const Captured run = RunIn(dir, {"-C"}, kAnswers);
    EXPECT_TRUE(ExitedWithZero(run.status));
    const std::string now = dir.Read("SOLFARA.CFG");
    // The dialogue overwrites the first 630 bytes and does not truncate: an empty file grows to
    // 630, while one of 10,000 keeps its length and its old tail.
    EXPECT_EQ(now.substr(0, 630), ConfigBytes("play", {"A.VOC"}));
    EXPECT_EQ(now.size(), std::max<std::size_t>(630, contents.size()));
  }
}

}  // namespace
}  // namespace solfara::e2e
