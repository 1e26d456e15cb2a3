// Stops and continues of the dialogue on a real terminal: the terminal is given back before
// every stop that really stops, kept when the stop cannot stop, and taken again after the
// continue, wherever the continue lands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;

// Where the dialogue runs.
enum class Place {
  kLeader,    // it leads its session (xterm -e, tmux new, setsid): its group is orphaned
  kJob,       // a group of its own below a parent that only waits
  kShellJob,  // a job of an interactive shell, which takes the terminal while it is stopped
};

// Starts the dialogue there and waits until it waits for the player's name.
bool StartDialogueIn(PtyTerminal& term, const TempDir& dir, Place place) {
  if (place == Place::kShellJob) {
    if (!StartShell(term, dir)) return false;
    term.Type(ProgramLine() + " -C\r");
  } else {
    RunOptions options = Options(dir, {"-C"});
    options.own_group = place == Place::kJob;
    term.Start(options);
  }
  return term.WaitForText("(AND PATH?) ?") && term.WaitForKeyRead();
}

// Whether the last of the sequences that give the screen back came after the last that took it.
bool GivenBack(const std::string& output) {
  const std::size_t taken = output.rfind("\x1b[?7l");
  const auto after_taken = [&](const char* sequence) {
    const std::size_t at = output.rfind(sequence);
    return at != std::string::npos && (taken == std::string::npos || at > taken);
  };
  // No scroll region, auto-wrap on, the cursor shown.
  return after_taken("\x1b[r") && after_taken("\x1b[?7h") && after_taken("\x1b[?25h");
}

// Watches the modes without pumping the terminal, to act the moment the program has given
// them back; false at the deadline.
bool ModesChangeFrom(const PtyTerminal& term, const termios& raw) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (SameModes(raw, term.Modes())) {
    if (std::chrono::steady_clock::now() > end) return false;
  }
  return true;
}

// Busy threads, one per processor, for as long as the object lives.
class Load {
 public:
  Load() {
    const unsigned n = std::max(2U, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      threads_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!done_) spin = spin + 1;
      });
    }
  }
  ~Load() {
    done_ = true;
    for (std::thread& t : threads_) t.join();
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> threads_;
};

TEST(Stops, SigttinAndSigttouGiveTheTerminalBackBeforeTheStopAndTheContinueTakesItAgain) {
  for (const int signal_number : {SIGTTIN, SIGTTOU, SIGTSTP}) {
    TempDir dir;
    PtyTerminal term(12, 80);
    const termios before = term.Modes();
    ASSERT_TRUE(StartDialogueIn(term, dir, Place::kJob));
    term.Type("pl");
    ASSERT_TRUE(term.WaitForText("? pl"));
    const termios raw = term.Modes();
    term.Signal(signal_number);
    ASSERT_TRUE(term.WaitFor([&] { return term.ProgramStopped(); })) << signal_number;
    // Stopped: the modes as they were, no scroll region, auto-wrap on, the cursor shown.
    EXPECT_TRUE(SameModes(before, term.Modes())) << signal_number;
    EXPECT_TRUE(term.WaitFor([&] { return GivenBack(term.Output()); })) << signal_number;
    EXPECT_TRUE(term.InNormalState()) << signal_number;
    term.Signal(SIGCONT);
    ASSERT_TRUE(term.WaitForKeyRead()) << signal_number;
    EXPECT_TRUE(SameModes(raw, term.Modes())) << signal_number;
    EXPECT_TRUE(term.WaitFor([&] { return !GivenBack(term.Output()); })) << signal_number;
    term.Type("ay\r\r");
    const std::optional<int> status = term.WaitExit();
    ASSERT_TRUE(status.has_value()) << signal_number;
    EXPECT_TRUE(ExitedWithZero(*status)) << signal_number;
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {})) << signal_number;
    EXPECT_TRUE(SameModes(before, term.Modes())) << signal_number;
  }
}

TEST(Stops, WhereverTheContinueLandsTheDialogueGoesOnRawAndSavesWhatWasTyped) {
  enum class Continue { kNever, kAtOnce, kOnceStopped };
  struct Case {
    const char* name;
    Place place;
    Continue when;
  };
  const Case kCases[] = {
      // The kernel does not stop an orphaned group: the stop is ignored, the terminal kept.
      {"leading its session, no continue", Place::kLeader, Continue::kNever},
      {"leading its session, continued at once", Place::kLeader, Continue::kAtOnce},
      // The continue comes as soon as the terminal is given back, perhaps before the stop.
      {"own group, continued as the terminal is given back", Place::kJob, Continue::kAtOnce},
      {"own group, continued once stopped", Place::kJob, Continue::kOnceStopped},
      // The shell takes the terminal while the job is stopped; "fg" gives it back to it.
      {"shell job, fg as the terminal is given back", Place::kShellJob, Continue::kAtOnce},
      {"shell job, fg once stopped", Place::kShellJob, Continue::kOnceStopped},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    PtyTerminal term(24, 80);
    ASSERT_TRUE(StartDialogueIn(term, dir, c.place)) << c.name << "\n" << term.Screen();
    term.Type("pl");
    ASSERT_TRUE(term.WaitForText("? pl")) << c.name;
    const termios raw = term.Modes();
    const std::size_t before_stop = term.Output().size();
    const std::optional<pid_t> pid = term.FindProgram();
    ASSERT_TRUE(pid.has_value()) << c.name;
    ::kill(*pid, SIGTSTP);
    if (c.place == Place::kLeader) {
      if (c.when == Continue::kAtOnce) ::kill(*pid, SIGCONT);
    } else {
      ASSERT_TRUE(ModesChangeFrom(term, raw)) << c.name;
      if (c.when == Continue::kOnceStopped) {
        ASSERT_TRUE(term.WaitFor([&] { return term.ProgramStopped(); })) << c.name;
        if (c.place == Place::kShellJob) {
          ASSERT_TRUE(term.WaitForOutput("Stopped", before_stop)) << c.name;
        }
      }
      if (c.place == Place::kShellJob) {
        term.Type("fg\r");
      } else {
        ::kill(*pid, SIGCONT);
      }
    }
    ASSERT_TRUE(term.WaitForKeyRead()) << c.name << "\n" << term.Screen();
    EXPECT_NE(term.ProgramState(), 'T') << c.name;
    EXPECT_TRUE(SameModes(raw, term.Modes())) << c.name;
    if (c.place == Place::kLeader) {
      // Kept all along: nothing was given back.
      EXPECT_EQ(term.Output().find("\x1b[?7h", before_stop), std::string::npos) << c.name;
    }
    term.Type("ay\r\r");
    if (c.place == Place::kShellJob) {
      // The shell's next command shows once everything the program wrote has come.
      ASSERT_TRUE(term.WaitFor([&] { return !term.FindProgram(); })) << c.name;
      term.Type("echo do''ne\r");
      ASSERT_TRUE(term.WaitForOutput("\rdone\r\n", 0)) << c.name;
    } else {
      ASSERT_TRUE(term.WaitExit().has_value()) << c.name;
    }
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {})) << c.name;
    EXPECT_TRUE(term.InNormalState()) << c.name;
  }
}

// After the continue the terminal answers the position question only after the program has
// stopped waiting for it: the program draws on from where the cursor stands, and at its end
// the terminal is as it was all the same.
TEST(Stops, AnAnswerTooLateAfterTheContinueStillLeavesTheTerminalAsItWas) {
  TempDir dir;
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartDialogueIn(term, dir, Place::kShellJob));
  term.Type("pl");
  ASSERT_TRUE(term.WaitForText("? pl"));
  const std::optional<pid_t> pid = term.FindProgram();
  ASSERT_TRUE(pid.has_value());
  const std::size_t before_stop = term.Output().size();
  ::kill(*pid, SIGTSTP);
  // The shell's job line, after its echo of the command line, which holds the path.
  ASSERT_TRUE(term.WaitForOutput("Stopped", before_stop));
  term.AnswerLate(std::chrono::milliseconds(1500));  // three times the program's wait
  const std::size_t before_fg = term.Output().size();
  term.Type("fg\r");
  // The answer comes while the dialogue waits for a key, which drops it.
  ASSERT_TRUE(
      term.WaitFor([&] { return term.Output().find("\x1b[6n", before_fg) != std::string::npos; }));
  ASSERT_TRUE(term.WaitFor([&] { return !term.AnswersPending(); }));
  ASSERT_TRUE(term.WaitForKeyRead());
  term.Type("ay\r\r");
  ASSERT_TRUE(term.WaitFor([&] { return !term.FindProgram(); }));
  term.Type("echo do''ne\r");
  ASSERT_TRUE(term.WaitForOutput("\rdone\r\n", 0));
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {}));
  EXPECT_TRUE(term.InNormalState());
}

TEST(Stops, AHundredAndFiftyContinuesAsTheTerminalIsGivenBackUnderLoadLeaveTheDialogueRaw) {
  TempDir dir;
  PtyTerminal term(24, 80);
  ASSERT_TRUE(StartDialogueIn(term, dir, Place::kJob));
  term.Type("pl");
  ASSERT_TRUE(term.WaitForText("? pl"));
  const termios raw = term.Modes();
  const std::optional<pid_t> pid = term.FindProgram();
  ASSERT_TRUE(pid.has_value());
  {
    const Load load;
    for (int round = 1; round <= 150; ++round) {
      ::kill(*pid, SIGTSTP);
      ASSERT_TRUE(ModesChangeFrom(term, raw)) << "round " << round;
      ::kill(*pid, SIGCONT);
      // Each round ends with the program waiting for a key, raw, with no signal left to take;
      // one left stopped or running cooked never gets there.
      ASSERT_TRUE(term.WaitForKeyRead()) << "round " << round << ", state " << term.ProgramState();
      ASSERT_TRUE(SameModes(raw, term.Modes())) << "round " << round;
    }
  }
  term.Type("ay\r\r");
  const std::optional<int> status = term.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWithZero(*status));
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {}));
}

}  // namespace
}  // namespace solfara::e2e
