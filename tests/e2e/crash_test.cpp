// A crash at a raw terminal gives the terminal back and ends the process by its own signal,
// as it would have ended without the program's handlers: sent from outside at the dialogue's
// first question, and made for real with the program's handlers in force.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

// A sanitizer's runtime handles SIGSEGV, SIGBUS and SIGFPE itself; told not to, it leaves them
// at their default, where the program finds them without one. The options the tests were
// given are kept. No core file is left behind.
RunOptions Crashing(RunOptions options) {
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string kept = given != nullptr && *given != '\0' ? std::string(given) + ":" : "";
  options.environment.push_back("ASAN_OPTIONS=" + kept +
                                "handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
  options.core_size_limit = 0;
  return options;
}

std::string SignalName(int signal_number) {
  return std::string("SIG") + ::sigabbrev_np(signal_number);
}

// Crashes the process on the terminal, which waits for a key in raw mode: it ends by the
// signal, with the terminal given back as it was found.
void ExpectCrashEndsBy(PtyTerminal& term, const termios& found, int signal_number,
                       const std::function<void()>& crash) {
  EXPECT_FALSE(SameModes(found, term.Modes())) << "not in raw mode";
  crash();
  const std::optional<int> status = term.WaitExit();
  ASSERT_TRUE(status.has_value()) << term.Screen();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number)
      << "status " << std::hex << *status << "\n"
      << term.Screen();
  EXPECT_TRUE(SameModes(found, term.Modes()));
  EXPECT_TRUE(term.InNormalState());
}

class CrashAtTheFirstQuestion : public ::testing::TestWithParam<int> {};

TEST_P(CrashAtTheFirstQuestion, GivesTheTerminalBackAndEndsBySignal) {
  const int signal_number = GetParam();
  TempDir dir;
  PtyTerminal term(24, 80);
  const termios found = term.Modes();
  term.Start(Crashing(Options(dir, {"-C"})));
  ASSERT_TRUE(term.WaitForText("(AND PATH?) ?"));
  ASSERT_TRUE(term.WaitForKeyRead());
  ExpectCrashEndsBy(term, found, signal_number, [&] { term.Signal(signal_number); });
  EXPECT_FALSE(dir.Exists("SOLFARA.CFG"));
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashAtTheFirstQuestion,
                         ::testing::Values(SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
                                           SIGSYS),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return SignalName(info.param);
                         });

struct RealCrash {
  const char* how;  // the crasher's argument
  int signal_number;
  bool saving = false;  // while the signals a save holds are held
};

void PrintTo(const RealCrash& crash, std::ostream* out) {
  *out << crash.how << " " << SignalName(crash.signal_number) << (crash.saving ? " saving" : "");
}

class RealCrashAtARawTerminal : public ::testing::TestWithParam<RealCrash> {};

TEST_P(RealCrashAtARawTerminal, GivesTheTerminalBackAndEndsBySignal) {
  const RealCrash crash = GetParam();
  TempDir dir;
  PtyTerminal term(24, 80);
  const termios found = term.Modes();
  RunOptions options = Crashing(Options(dir, {}));
  options.command = Runs({SOLFARA_CRASHER, crash.how});
  if (crash.saving) options.command.emplace_back("saving");
  term.Start(options);
  ASSERT_TRUE(term.WaitForText("ready")) << term.Screen();
  ExpectCrashEndsBy(term, found, crash.signal_number, [&] { term.Type("x"); });
}

const RealCrash kRealCrashes[] = {
    {"abort", SIGABRT},            // the C library's own abort
    {"read-only", SIGSEGV},        // a fault comes again as its instruction is run again
    {"read-only", SIGSEGV, true},  // not held by a save: one blocked ends before the handler
    {"stack", SIGSEGV},            // the handler runs on a stack of its own
    {"past-the-end", SIGBUS},      // a page past a file's end
#if defined(__x86_64__) || defined(__i386__)
    {"divide", SIGFPE},       // an integer division by zero
    {"illegal", SIGILL},      // ud2
    {"breakpoint", SIGTRAP},  // goes on past its instruction: raised again
#endif
};

INSTANTIATE_TEST_SUITE_P(Crashes, RealCrashAtARawTerminal, ::testing::ValuesIn(kRealCrashes),
                         [](const ::testing::TestParamInfo<RealCrash>& info) {
                           std::string name = info.param.how;
                           std::erase(name, '-');
                           return name + (info.param.saving ? "_Saving" : "");
                         });

}  // namespace
}  // namespace solfara::e2e
