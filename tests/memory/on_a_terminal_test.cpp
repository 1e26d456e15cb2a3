// Memory running out for good on a real terminal: the Linux program, linked with the memory
// tests' operator new, fails its Nth allocation and every one after it, for every N up to the
// last allocation of a whole run. Whatever the N, the run ends normally with the terminal
// given back, and what it shows is the report of memory running out, or the whole run: the
// report reaches the screen without taking memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "config_bytes.h"
#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;
using namespace std::chrono_literals;

struct Mode {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> answers;  // typed one at each key wait; then Enter, for any key
  const char* whole;                 // on the screen after a whole run, or "" for a play
};

void PrintTo(const Mode& mode, std::ostream* os) {
  *os << mode.name;
}

const Mode kModes[] = {
    {"OptionList", {}, {}, "-L  PLAY ALL FILES IN LIST"},
    {"Dialogue", {"-C"}, {"p\r", "A.VOC\r", "\r"}, ""},
    {"RandomPlay", {"-R"}, {}, ""},
    {"ListPlay", {"-L"}, {}, ""},
};

// Types the answers, one at each wait for a key, and Enter at every wait after them, until
// the program ends; its status, or nothing at the deadline.
std::optional<int> Drive(PtyTerminal& term, const std::vector<std::string>& answers) {
  std::size_t next = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::optional<int> status;
  const auto ended = [&] {
    status = term.WaitExit(0ms);
    return status.has_value();
  };
  while (std::chrono::steady_clock::now() < deadline) {
    if (!term.WaitFor([&] { return ended() || term.WaitsForKey(); })) return std::nullopt;
    if (status) return status;
    const long long read = term.BytesRead();
    term.Type(next < answers.size() ? answers[next++] : "\r");
    if (!term.WaitFor([&] { return ended() || term.BytesRead() > read; })) return std::nullopt;
    if (status) return status;
  }
  return std::nullopt;
}

class OutOfMemoryOnATerminal : public ::testing::TestWithParam<Mode> {};

TEST_P(OutOfMemoryOnATerminal, EveryAllocationFailingFromTheNthOnEndsInTheReportOrTheWholeRun) {
  const Mode& mode = GetParam();
  TempDir dir;
  dir.WriteScript("record.sh", "echo played >> \"" + dir.File("log") + "\"\n");
  const std::string saved = ConfigBytes("p", {"A.VOC"});
  int reported = 0;
  std::size_t nth = 1;
  for (;; ++nth) {
    SCOPED_TRACE("allocations failing from the " + std::to_string(nth) + "th on");
    ASSERT_LT(nth, 5000U) << "a run that never ends its allocations";
    dir.Write("SOLFARA.CFG", ConfigBytes("p", {"B.VOC"}));
    std::remove(dir.File("log").c_str());
    std::remove(dir.File("mark").c_str());
    RunOptions options = Options(dir, mode.args);
    options.environment = {"COMSPEC=" + dir.File("record.sh"),
                           "SOLFARA_FAIL_FROM=" + std::to_string(nth),
                           "SOLFARA_FAIL_MARK=" + dir.File("mark")};
    PtyTerminal term(24, 80);
    const termios before = term.Modes();
    term.Start(options);
    const std::optional<int> status = Drive(term, mode.answers);
    ASSERT_TRUE(status.has_value()) << term.Screen();
    const std::string screen = term.Screen();
    EXPECT_TRUE(ExitedWithZero(*status)) << "status " << *status << "\n" << screen;
    EXPECT_TRUE(SameModes(before, term.Modes()));
    EXPECT_TRUE(term.InNormalState()) << screen;
    if (!dir.Exists("mark")) break;  // past the run's last allocation: nothing failed
    if (screen.find("Out of memory") != std::string::npos) {
      ++reported;
      continue;
    }
    // Got over: the whole run, as it is without a failure.
    if (*mode.whole != '\0') {
      EXPECT_NE(screen.find(mode.whole), std::string::npos) << screen;
    } else if (mode.args[0] == "-C") {
      EXPECT_EQ(dir.Read("SOLFARA.CFG"), saved) << screen;
    } else {
      EXPECT_TRUE(dir.Exists("log")) << screen;
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(reported, 0);
  std::cout << nth - 1 << " allocations, " << reported << " runs reported out of memory\n";
}

INSTANTIATE_TEST_SUITE_P(, OutOfMemoryOnATerminal, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace solfara::e2e
