// What the program sends and asks, call by call, as strace shows it: outside the dialogue no
// cursor question and no change of the terminal's modes until a key is read, one foreground
// check for each key wait, and each change of the screen or of redirected output in one write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "option_list.h"
#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;

constexpr const char* kKeyPrompt = "Hit any key to return to system";
constexpr const char* kPlayerQuestion = ".VOC FILE PLAYER (AND PATH?) ? ";

std::string EntryQuestion(int k) {
  return ".VOC FILE NUMBER  " + std::to_string(k) + "  ([ENTER] ALONE TO END) ";
}

// The program run under strace, its writes with every byte and its terminal calls logged.
RunOptions Traced(const TempDir& dir, std::vector<std::string> args) {
  RunOptions options = Options(dir, std::move(args));
  options.wrapper = {"strace", "-qq",
                     "-y",     "-xx",
                     "-s",     "65536",
                     "-e",     "trace=" + Calls({"fcntl", "write", "ioctl"}),
                     "-o",     dir.File("trace")};
  return options;
}

// The handle's path as strace -xx spells it, made text again.
std::string HandleOf(const std::string& line) {
  return Unhexed(std::string_view(line).substr(0, line.find(',')));
}

// Each write's bytes to a handle whose path holds the text, in order.
std::vector<std::string> WritesTo(const std::vector<std::string>& lines, const std::string& on) {
  std::vector<std::string> writes;
  for (const std::string& line : lines) {
    if (line.rfind("write(", 0) == 0 && HandleOf(line).find(on) != std::string::npos) {
      writes.push_back(WrittenBy(line));
    }
  }
  return writes;
}

bool SetsModes(const std::string& line) {
  return line.rfind("ioctl(", 0) == 0 && line.find("TCSETS") != std::string::npos;
}

TEST(TerminalCalls, OutsideTheDialogueNothingIsAskedAndNoModeChangesBeforeAKeyIsRead) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  enum class File { kNone, kUnconfigured, kDirectory };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    File file;
    bool key_prompt;
  } const kCases[] = {
      {"the option list", {"x"}, File::kNone, false},
      {"the not-configured message", {"-R"}, File::kUnconfigured, false},
      {"a failure report of -R", {"-R"}, File::kDirectory, true},
      {"a failure report of -L", {"-L"}, File::kDirectory, true},
  };
  for (const Case& c : kCases) {
    for (const bool typed_ahead : {false, true}) {
      const std::string what = std::string(c.what) + (typed_ahead ? ", typed ahead" : "");
      TempDir dir;
      if (c.file == File::kUnconfigured) dir.Write("SOLFARA.CFG", ConfigBytes("play", {}));
      if (c.file == File::kDirectory) {
        ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
      }
      PtyTerminal term(24, 80);
      if (typed_ahead) term.Type("echo ahead");
      term.Start(Traced(dir, c.args));
      if (c.key_prompt) {
        ASSERT_TRUE(term.WaitForKeyRead()) << what;
        term.Type("x");
      }
      ASSERT_TRUE(term.WaitExit().has_value()) << what;
      const std::vector<std::string> lines = OwnLines(dir.Read("trace"));
      bool prompted = false;
      for (const std::string& line : lines) {
        prompted = prompted || WrittenBy(line).find(kKeyPrompt) != std::string::npos;
        if (!prompted) {
          EXPECT_FALSE(SetsModes(line)) << what << ": " << line;
        }
        EXPECT_EQ(WrittenBy(line).find("\x1b["), std::string::npos) << what << ": " << line;
      }
      EXPECT_EQ(prompted, c.key_prompt) << what;
      EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << what;
    }
  }
}

// Output that only prints on a terminal changes nothing there, so nothing needs giving back:
// the option list installs no handler, no signal stack and no signal handle.
TEST(TerminalCalls, TheOptionListOnATerminalInstallsNoSignalHandling) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers' runtime installs handlers of its own before the program runs";
  }
  TempDir dir;
  PtyTerminal term(24, 80);
  RunOptions options = Options(dir, {"x"});
  const std::string calls =
      "trace=" + Calls({"fcntl", "write", "rt_sigaction", "sigaltstack", "signalfd4"});
  options.wrapper = {"strace", "-qq", "-xx", "-e", calls, "-o", dir.File("trace")};
  term.Start(options);
  ASSERT_TRUE(term.WaitExit().has_value());
  EXPECT_NE(term.Output().find("COMMAND LINE OPTIONS"), std::string::npos) << term.Output();
  bool listed = false;
  for (const std::string& line : OwnLines(dir.Read("trace"))) {
    listed = listed || WrittenBy(line).find("COMMAND LINE OPTIONS") != std::string::npos;
    for (const char* call : {"rt_sigaction(", "sigaltstack(", "signalfd"}) {
      EXPECT_NE(line.rfind(call, 0), 0U) << line;
    }
  }
  // The list's write is in the trace, so the trace holds the program's own calls.
  EXPECT_TRUE(listed) << dir.Read("trace");
}

// The option list sent to a file, standard input the terminal or a file too: the program only
// asks whether each standard handle is a terminal, once each. It opens no terminal, reads no
// modes, asks no window size and installs none of the terminal's signal handlers.
TEST(TerminalCalls, TheOptionListToAFileOnlyAsksWhetherEachHandleIsATerminal) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  for (const bool input_redirected : {false, true}) {
    TempDir dir;
    PtyTerminal term(24, 80);
    RunOptions options = Options(dir, {"x"});
    const std::string calls =
        "trace=" + Calls({"fcntl", "ioctl", "open", "openat", "rt_sigaction", "signalfd4"});
    options.wrapper = {"strace", "-qq", "-y", "-e", calls, "-o", dir.File("trace")};
    options.stdout_file = dir.File("out.txt");
    if (input_redirected) {
      dir.Write("in.txt", "");
      options.stdin_file = dir.File("in.txt");
    }
    term.Start(options);
    ASSERT_TRUE(term.WaitExit().has_value()) << input_redirected;
    EXPECT_EQ(dir.Read("out.txt"), testing::kOptionList) << input_redirected;
    std::vector<std::string> asked;
    for (const std::string& line : OwnLines(dir.Read("trace"))) {
      if (line.rfind("ioctl(", 0) == 0) asked.push_back(line);
      EXPECT_EQ(line.find("/dev/tty"), std::string::npos) << input_redirected << ": " << line;
      EXPECT_NE(line.rfind("signalfd", 0), 0U) << input_redirected << ": " << line;
      // Only the signals the program ignores (a closed pipe, a file too large, a break).
      if (line.rfind("rt_sigaction(", 0) == 0) {
        EXPECT_NE(line.find(", {sa_handler=SIG_IGN,"), std::string::npos)
            << input_redirected << ": " << line;
      }
    }
    ASSERT_EQ(asked.size(), 2U) << input_redirected;
    EXPECT_EQ(asked[0].rfind("ioctl(0<", 0), 0U) << asked[0];
    EXPECT_EQ(asked[1].rfind("ioctl(1<", 0), 0U) << asked[1];
    for (const std::string& call : asked) {
      EXPECT_NE(call.find(", TCGETS,"), std::string::npos) << call;
    }
  }
}

// One terminal call as "HANDLE REQUEST", as strace -y logs it: "ioctl(1</dev/pts/3>, TCGETS, ..."
// is "1 TCGETS".
std::string Request(const std::string& line) {
  const std::size_t handle = line.find('(') + 1;
  const std::size_t request = line.find(", ", handle) + 2;
  return line.substr(handle, line.find_first_of("<,", handle) - handle) + " " +
         line.substr(request, line.find_first_of(",)", request) - request);
}

// Output that only prints on a terminal, each line from its first column, needs no window
// size: the option list and the not-configured message ask whether each standard handle is a
// terminal and whether the terminal is the program's, and nothing else of it.
TEST(TerminalCalls, PrintingOnATerminalFromTheFirstColumnAsksNoWindowSize) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool configured;
    const char* shown;
  } const kCases[] = {
      {"the option list", {"x"}, false, "COMMAND LINE OPTIONS"},
      {"the not-configured message", {"-R"}, true, "MUST BE CONFIGURED"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    if (c.configured) dir.Write("SOLFARA.CFG", ConfigBytes("play", {}));
    PtyTerminal term(24, 80);
    RunOptions options = Options(dir, c.args);
    const std::string calls = "trace=" + Calls({"fcntl", "ioctl", "write"});
    options.wrapper = {"strace", "-qq", "-y", "-e", calls, "-o", dir.File("trace")};
    term.Start(options);
    ASSERT_TRUE(term.WaitExit().has_value()) << c.what;
    EXPECT_NE(term.Output().find(c.shown), std::string::npos) << c.what << ": " << term.Output();
    std::vector<std::string> asked;
    for (const std::string& line : OwnLines(dir.Read("trace"))) {
      if (line.rfind("ioctl(", 0) == 0) asked.push_back(Request(line));
    }
    const std::vector<std::string> expected = {"0 TCGETS", "1 TCGETS", "1 TIOCGPGRP"};
    EXPECT_EQ(asked, expected) << c.what << ":\n" << dir.Read("trace");
  }
}

// Whether the terminal is the program's is asked once for each key wait (and each question),
// not for each byte drawn or read.
TEST(TerminalCalls, OneForegroundCheckForEachKeyWait) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  TempDir dir;
  PtyTerminal term(24, 80);
  term.Start(Traced(dir, {"-C"}));
  ASSERT_TRUE(term.WaitForText("(AND PATH?) ?"));
  int keys = 0;
  for (const std::string answer : {"play", "ab.voc", ""}) {
    for (const char c : answer + "\r") {
      const std::size_t before = term.Output().size();
      term.Type(std::string(1, c));
      ++keys;
      if (c != '\r') {
        ASSERT_TRUE(term.WaitFor([&] { return term.Output().size() > before; }));
      }
    }
    if (!answer.empty()) {
      ASSERT_TRUE(term.WaitForKeyRead());
    }
  }
  ASSERT_TRUE(term.WaitExit().has_value());
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"ab.voc"}));
  int checks = 0;
  for (const std::string& line : OwnLines(dir.Read("trace"))) {
    if (line.rfind("ioctl(", 0) == 0 && line.find("TIOCGPGRP") != std::string::npos) ++checks;
  }
  constexpr int kQuestions = 3;
  EXPECT_GE(checks, keys);
  EXPECT_LE(checks, keys + kQuestions + 2) << keys << " keys";
}

TEST(Writes, TheOptionListIsOneWriteOnATerminalAndWhenRedirected) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  for (const bool redirected : {false, true}) {
    TempDir dir;
    PtyTerminal term(24, 80);
    RunOptions options = Traced(dir, {});
    if (redirected) options.stdout_file = dir.File("out.txt");
    term.Start(options);
    ASSERT_TRUE(term.WaitExit().has_value());
    const std::vector<std::string> writes =
        WritesTo(OwnLines(dir.Read("trace")), redirected ? "out.txt" : "/dev/pts/");
    ASSERT_EQ(writes.size(), 1U) << redirected;
    EXPECT_EQ(writes[0], testing::kOptionList) << redirected;
  }
}

// Three answers and one "Redo from start": each question goes out as one write, with what
// came before it (the answer's line end, the redo).
TEST(Writes, EachQuestionOfTheDialogueIsOneWriteWhenRedirected) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  TempDir dir;
  const Captured run = RunWithoutTerminal(Traced(dir, {"-C"}), "a,b\rplay\rA\rB\r\r");
  EXPECT_TRUE(ExitedWithZero(run.status));
  const std::vector<std::string> expected = {
      kPlayerQuestion,
      std::string("a,b\r\n\r\nRedo from start\r\n") + kPlayerQuestion,
      "play\r\n" + EntryQuestion(1),
      "A\r\n" + EntryQuestion(2),
      "B\r\n" + EntryQuestion(3),
      "\r\n",
  };
  // Standard output: a sanitizer runtime writes to pipes of its own.
  EXPECT_EQ(WritesTo(OwnLines(dir.Read("trace")), "(1<pipe:["), expected);
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"A", "B"}));
}

TEST(Writes, EachQuestionOfTheDialogueIsOneWriteOnATerminal) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  TempDir dir;
  PtyTerminal term(24, 80);
  term.Start(Traced(dir, {"-C"}));
  ASSERT_TRUE(term.WaitForText("(AND PATH?) ?"));
  term.Type("a,b\r");
  ASSERT_TRUE(term.WaitFor([&] { return term.Row(3) == "Redo from start"; })) << term.Screen();
  term.Type("play\r");
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(term.WaitForText(EntryQuestion(k).substr(0, 20))) << term.Screen();
    term.Type(k < 3 ? std::string(1, static_cast<char>('A' + k - 1)) + "\r" : "\r");
  }
  ASSERT_TRUE(term.WaitExit().has_value());
  const std::vector<std::string> writes = WritesTo(OwnLines(dir.Read("trace")), "/dev/pts/");
  // The redo and the question asked again: one write.
  int redo = 0;
  for (const std::string& w : writes) {
    if (w.find("Redo from start") == std::string::npos) continue;
    ++redo;
    EXPECT_NE(w.find(kPlayerQuestion, w.find("Redo from start")), std::string::npos)
        << ::testing::PrintToString(w);
  }
  EXPECT_EQ(redo, 1);
  // Each entry question whole in the one write that holds its start.
  for (int k = 1; k <= 3; ++k) {
    int holding = 0;
    for (const std::string& w : writes) {
      if (w.find(EntryQuestion(k).substr(0, 20)) == std::string::npos) continue;
      ++holding;
      EXPECT_NE(w.find(EntryQuestion(k)), std::string::npos) << k;
    }
    EXPECT_EQ(holding, 1) << k;
  }
}

}  // namespace
}  // namespace solfara::e2e
