// Faults at the edge of the program, injected for real: an interruption, a handle not ready
// or a device error at each terminal call of a dialogue, and an input that a parent set
// non-blocking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "pty_terminal.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;

struct Fault {
  const char* call;
  const char* error;
  bool failing_save = false;  // the configuration file is a folder: the save ends in a report
};

void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.call << " " << fault.error << (fault.failing_save ? " failing save" : "");
}

constexpr const char* kReport = "Path/File access error in module SOLFARA";

struct DialogueEnd {
  bool ended = false;  // by itself, with exit code 0
  bool modes_as_before = false;
  bool normal_state = false;  // no scroll region, auto-wrap on, the cursor shown
  std::string file;
  std::string trace;
  std::string screen;
};

// A dialogue on a terminal under strace, answered "p", Enter, Enter once it waits for a key;
// a key prompt after a failure gets a key.
DialogueEnd RunDialogue(const Fault& fault, const std::string& inject) {
  const std::string call = fault.call;
  TempDir dir;
  if (fault.failing_save) ::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755);
  PtyTerminal term(24, 80);
  const termios before = term.Modes();
  RunOptions options = Options(dir, {"-C"});
  options.wrapper = Strace(dir.File("trace"), call, inject);
  term.Start(options);
  // Raw or not (a terminal that refused raw mode), the program waits for a key.
  std::optional<pid_t> pid;
  (void)term.WaitFor([&] {
    pid = term.FindProgram();
    return pid && WaitsInPoll(*pid);
  });
  const auto waits_for_key = [&] { return pid && WaitsInPoll(*pid); };
  term.Type("p\r\r");
  DialogueEnd end;
  std::optional<int> status;
  const bool settled = term.WaitFor([&] {
    status = term.WaitExit(std::chrono::milliseconds(0));
    return status.has_value() ||
           (term.Screen().find("Hit any key") != std::string::npos && waits_for_key());
  });
  // Enter is a key also to a terminal that refused raw mode and delivers whole lines.
  if (settled && !status) {
    term.Type("\r");
    status = term.WaitExit();
  }
  end.ended = status.has_value() && ExitedWithZero(*status);
  end.modes_as_before = SameModes(before, term.Modes());
  end.normal_state = term.InNormalState();
  end.file = dir.Read("SOLFARA.CFG");
  end.trace = dir.Read("trace");
  end.screen = term.Screen();
  return end;
}

std::string Inject(const Fault& fault, int n) {
  return "inject=" + Call(fault.call) + ":error=" + fault.error + ":when=" + std::to_string(n);
}

class TerminalCallFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(TerminalCallFaults, AtEachCallTheDialogueEndsWithTheTerminalAsItWas) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  const Fault fault = GetParam();
  const std::string saved = ConfigBytes("p", {});
  const DialogueEnd clean = RunDialogue(fault, "");
  ASSERT_TRUE(clean.ended);
  ASSERT_EQ(clean.file, fault.failing_save ? "" : saved);
  ASSERT_EQ(clean.screen.find(kReport) != std::string::npos, fault.failing_save) << clean.screen;
  const std::vector<int> calls = OwnCalls(clean.trace, fault.call, {"</dev/pts/"});
  ASSERT_FALSE(calls.empty()) << clean.trace;
  // The runs are independent, each on its own terminal: four at a time.
  std::vector<DialogueEnd> ends(calls.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> runners;
  for (int i = 0; i < 4; ++i) {
    runners.emplace_back([&] {
      for (std::size_t k = next++; k < calls.size(); k = next++) {
        ends[k] = RunDialogue(fault, Inject(fault, calls[k]));
      }
    });
  }
  for (std::thread& runner : runners) runner.join();
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const DialogueEnd& end = ends[k];
    const std::string where = Inject(fault, calls[k]) + "\n" + end.screen + end.trace;
    ASSERT_NE(end.trace.find("(INJECTED)"), std::string::npos) << where;
    EXPECT_TRUE(end.ended) << where;
    EXPECT_TRUE(end.modes_as_before) << where;
    EXPECT_TRUE(end.normal_state) << where;
    if (fault.failing_save) {
      // A check of the foreground that fails never drops the report.
      EXPECT_NE(end.screen.find(kReport), std::string::npos) << where;
    } else if (std::string(fault.error) != "EIO") {
      // An interruption, or a non-blocking terminal not ready, is no failure: the call is
      // made again, after a wait for the terminal when it was not ready.
      EXPECT_EQ(end.file, saved) << where;
    } else {
      // A device error may end the dialogue early, but never with part of a file.
      EXPECT_TRUE(end.file.empty() || end.file == saved) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminalCallFaults,
                         ::testing::Values(Fault{"ioctl", "EINTR"}, Fault{"ioctl", "EIO"},
                                           Fault{"ioctl", "EINTR", true},
                                           Fault{"ioctl", "EIO", true}, Fault{"write", "EINTR"},
                                           Fault{"write", "EAGAIN"}, Fault{"write", "EIO"},
                                           Fault{"read", "EINTR"}, Fault{"read", "EAGAIN"},
                                           Fault{"read", "EIO"}, Fault{"poll", "EINTR"}),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return std::string(info.param.call) + "_" + info.param.error +
                                  (info.param.failing_save ? "_FailingSave" : "");
                         });

TEST(NonBlockingHandles, AnswersThatComeLaterThroughANonBlockingPipeAreSaved) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);  // as node or python may hand it over
  RunOptions options = Options(dir, {"-C"});
  options.stdin_fd = fds[0];
  std::thread writer([&] {
    // The parent writes the answers a while after the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string answers = "play\rA.VOC\r\r";
    EXPECT_EQ(::write(fds[1], answers.data(), answers.size()),
              static_cast<ssize_t>(answers.size()));
    ::close(fds[1]);
  });
  const Captured run = RunWithoutTerminal(options);
  writer.join();
  ::close(fds[0]);
  EXPECT_TRUE(ExitedWithZero(run.status));
  EXPECT_EQ(run.out.find(" in module SOLFARA"), std::string::npos) << run.out;
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"A.VOC"}));
}

}  // namespace
}  // namespace solfara::e2e
