#include "session/ending.h"

#include <gtest/gtest.h>

#include "failure_of.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

using failures::FailureCode;
using failures::Site;

constexpr Site kSite{0x1000, 0x01D2};

class EndingTest : public ::testing::Test {
 protected:
  // Runs f on the session, made now that the machine is set up; the exit code it ends with.
  template <typename F>
  int Ends(F&& f) {
    try {
      f(m_.Session().ending);
    } catch (const MachineExit& e) {
      return e.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  TestMachine m_;
};

TEST(FailureMessagesTest, ANumberWithoutATextIsUnprintable) {
  for (const int code : {0, 1, 6, 26, 56, 77, 255}) {
    EXPECT_EQ(failures::FailureMessage(static_cast<failures::FailureCode>(code)),
              "Unprintable error")
        << code;
  }
  EXPECT_EQ(failures::FailureMessage(failures::FailureCode::kDiskFull), "Disk full");
}

TEST(FailureMessagesTest, CriticalErrorsPickTheirNumberInOrder) {
  using platform::CriticalError;
  struct Case {
    CriticalError error;
    int code;
  } const kCases[] = {
      {{CriticalKind::kOther, true, true}, 70},  // sharing violation noted first
      {{CriticalKind::kNotReady, true, true}, 70},
      {{CriticalKind::kWriteProtect, true, false}, 70},
      {{CriticalKind::kUnknownUnit, true, false}, 68},
      {{CriticalKind::kOutOfPaper, false, false}, 27},
      {{CriticalKind::kWriteFault, true, false}, 25},
      {{CriticalKind::kNotReady, false, false}, 24},  // a character device times out
      {{CriticalKind::kOther, false, false}, 57},
      {{CriticalKind::kNotReady, true, false}, 71},
      {{CriticalKind::kUnknownMedia, true, false}, 72},
      {{CriticalKind::kUnknownMedia, false, false}, 57},
      {{CriticalKind::kOther, true, false}, 57},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(static_cast<int>(failures::CriticalFailureCode(c.error)), c.code);
  }
}

TEST_F(EndingTest, NumberedReportIsOneLineWithModuleAndLocation) {
  m_.RedirectOutput();
  EXPECT_EQ(Ends([&](auto& ending) { ending.ReportFailure(FailureCode::kDiskFull, kSite); }), 0);
  EXPECT_EQ(m_.handles.output, "\r\nDisk full in module SOLFARA  at address 1000:01D2\r\n");
}

TEST_F(EndingTest, KeyPromptOnlyWhenBothHandlesAreTheConsole) {
  struct Case {
    bool input_console;
    bool output_console;
    bool prompt;
  } const kCases[] = {
      {true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
  for (const Case& c : kCases) {
    TestMachine m;
    m.handles.input_console = c.input_console;
    m.handles.output_console = c.output_console;
    m.screen.cursor = {3, 5};
    m.keyboard.Type({Ch('a'), Ch('b')});    // typed before the prompt: discarded
    m.keyboard.Type({K(KeyCode::kBreak)});  // the fresh key press, Ctrl+C included
    try {
      (void)m.keyboard.ReadKey();  // the program has begun reading the first burst
      m.Session().ending.ReportFailure(FailureCode::kPathFileAccessError, kSite);
    } catch (const MachineExit& e) {
      EXPECT_EQ(e.code, 0);
    }
    const std::string line = "Path/File access error in module SOLFARA  at address 1000:01D2";
    if (c.output_console) {
      EXPECT_EQ(m.screen.Text(4), line);
      EXPECT_EQ(m.screen.Text(5), "");  // the prompt follows an empty row
      EXPECT_EQ(m.screen.Text(6), c.prompt ? "Hit any key to return to system" : "");
    } else {
      EXPECT_EQ(m.handles.output, "\r\n" + line + "\r\n");
    }
    EXPECT_EQ(m.keyboard.Empty(), c.prompt) << c.input_console << c.output_console;
    EXPECT_FALSE(m.keyboard.raw);
    if (c.prompt) {
      EXPECT_EQ(m.screen.cursor, (CellPosition{7, 1}));
    }
  }
}

TEST_F(EndingTest, BreakIsWrittenWhereTheCursorStandsThenThePrompt) {
  m_.screen.cursor = {2, 10};
  m_.keyboard.Type({Ch('z')});
  EXPECT_EQ(Ends([](auto& ending) { ending.ReportBreak(); }), 0);
  EXPECT_EQ(m_.screen.Text(2), "         *Break*");
  EXPECT_EQ(m_.screen.Text(3), "Hit any key to return to system");
  EXPECT_GE(m_.keyboard.discards, 2);
}

TEST_F(EndingTest, BreakWithRedirectedOutputGoesToTheOutput) {
  m_.RedirectOutput();
  EXPECT_EQ(Ends([](auto& ending) { ending.ReportBreak(); }), 0);
  EXPECT_EQ(m_.handles.output, "*Break*");
}

TEST_F(EndingTest, ShortFormHasNoLocationAndNoPrompt) {
  m_.screen.cursor = {1, 1};
  EXPECT_EQ(Ends([](auto& ending) { ending.ReportShort("Far heap corrupt"); }), 0);
  EXPECT_EQ(m_.screen.Text(2), "Far heap corrupt");
  EXPECT_EQ(m_.screen.Text(3), "");
  EXPECT_EQ(m_.screen.cursor, (CellPosition{3, 1}));
}

TEST_F(EndingTest, EveryEndClosesTheFileAndGivesBackBreakChecking) {
  m_.RedirectOutput();
  m_.host.break_checking_on = false;
  m_.File().OpenConfigFile(kSite);
  EXPECT_EQ(m_.files.open_handles, 1);
  EXPECT_EQ(Ends([](auto& ending) { ending.EndProgram(); }), 0);
  EXPECT_EQ(m_.files.open_handles, 0);
  EXPECT_TRUE(m_.host.break_checking_on);
  EXPECT_EQ(m_.handles.output, "");
}

// A stop and "fg" at the key prompt: the shell may have printed meanwhile, so the prompt comes
// again on a line of its own; a window change alone prints nothing. The key then ends it.
TEST(KeyPromptTest, AfterAContinueThePromptIsPrintedAgainOnANewLine) {
  TestMachine m;
  m.screen.cursor = {3, 1};
  m.keyboard.Type({Ch('a')});  // the first burst, read as the program began
  m.keyboard.Change([&] { m.screen.Resize(80, 25); });
  m.keyboard.Change([&] {
    ++m.screen.continues;
    m.screen.Print("\r\n[1]+  Stopped\r\nsh> fg\r\n");  // the shell's lines meanwhile
  });
  m.keyboard.Type({Ch('k')});
  try {
    (void)m.keyboard.ReadKey();
    m.Session().ending.ReportFailure(FailureCode::kPathFileAccessError, kSite);
  } catch (const MachineExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(m.screen.Text(6), "Hit any key to return to system");
  EXPECT_EQ(m.screen.Text(7), "[1]+  Stopped");
  EXPECT_EQ(m.screen.Text(8), "sh> fg");
  EXPECT_EQ(m.screen.Text(9), "");
  EXPECT_EQ(m.screen.Text(10), "Hit any key to return to system");
  EXPECT_EQ(m.screen.cursor, (CellPosition{11, 1}));  // the key's line end
  EXPECT_TRUE(m.keyboard.Empty());
  EXPECT_FALSE(m.keyboard.raw);
}

// Output is collected and sent as one write for each change: the option list, each question
// with what came before it, and the end. A device error names the print whose bytes come first.
TEST(FailureSitesTest, ADeviceErrorOnTheOutputNamesThePrintThatMetIt) {
  struct Case {
    const char* run;
    std::string input;
    int failing_write;  // counted from 1
    const char* location;
  } const kCases[] = {
      {"", "", 1, "1000:0052"},            // the whole option list: its first line
      {"-C", "p\rA\r\r", 1, "1000:0106"},  // the player question's prompt
      {"-C", "p\rA\r\r", 2, "1000:0106"},  // its answer, with the first entry question
      {"-C", "p\rA\r\r", 3, "1000:0152"},  // the entry's answer, with the next question
      {"-C", "p\rA\r\r", 4, "1000:0152"},  // the empty answer's line end, at the end
      {"-R", "", 1, "1000:0372"},          // nothing configured: the bell, then the message
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectInput(c.input);
    m.RedirectOutput();
    m.files.files[TestMachine::kConfigPath].bytes = std::string(630, ' ');
    m.handles.output_fault = platform::CriticalError{CriticalKind::kOther, false, false};
    m.handles.output_fault_on = c.failing_write;
    m.Run(c.run);
    const std::optional<Failure> failure = FailureOf(m.handles.output);
    ASSERT_TRUE(failure.has_value()) << c.run << " write " << c.failing_write;
    EXPECT_EQ(failure->message, "Device I/O error");
    EXPECT_EQ(failure->location, c.location) << c.run << " write " << c.failing_write;
  }
}

TEST(StartupTest, VersionAndMemoryChecks) {
  using launcher::MemoryState;
  struct Case {
    std::pair<int, int> version;
    MemoryState program;
    MemoryState free;
    bool text_storage;
    const char* output;  // with standard output redirected; null: the option list follows
  } const kCases[] = {
      {{1, 99}, MemoryState::kOk, MemoryState::kOk, true, ""},
      {{2, 0}, MemoryState::kOk, MemoryState::kOk, true, "\r\nRequires DOS 2.10 or later\r\n"},
      {{2, 10}, MemoryState::kOk, MemoryState::kOk, true, nullptr},
      {{3, 30}, MemoryState::kTooSmall, MemoryState::kOk, true, "\r\nOut of memory\r\n"},
      {{3, 30},
       MemoryState::kOk,
       MemoryState::kArenaDamaged,
       true,
       "\r\nDOS memory-arena error\r\n"},
      {{3, 30}, MemoryState::kOk, MemoryState::kHeapCorrupt, true, "\r\nFar heap corrupt\r\n"},
      {{3, 30},
       MemoryState::kOk,
       MemoryState::kOk,
       false,
       "\r\nOut of memory in module SOLFARA  at address 1000:0038\r\n"},
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    m.host.version = c.version;
    m.memory = {c.program, c.free, c.text_storage};
    EXPECT_EQ(m.Run(""), 0);
    if (c.output != nullptr) {
      EXPECT_EQ(m.handles.output, c.output);
    } else {
      EXPECT_EQ(m.handles.output.rfind("COMMAND LINE OPTIONS - \r\n", 0), 0U);
    }
  }
}

TEST(StartupTest, VersionTwoZeroOnTheScreenHasNoKeyPrompt) {
  TestMachine m;
  m.host.version = {2, 0};
  m.screen.cursor = {5, 1};
  EXPECT_EQ(m.Run(""), 0);
  EXPECT_EQ(m.screen.Text(6), "Requires DOS 2.10 or later");
  EXPECT_EQ(m.screen.Text(7), "");
  EXPECT_TRUE(m.keyboard.Empty());
}

TEST(StartupTest, BreakCheckingIsOffWhileTheProgramRuns) {
  TestMachine m;
  bool off_during_run = false;
  m.files.files[TestMachine::kConfigPath].bytes = std::string(30, 'P') + "X";
  m.processes.on_run = [&](const FakeProcesses::Command&) {
    off_during_run = m.host.break_checking_on;
  };
  m.RedirectOutput();
  m.Run("-L");
  EXPECT_TRUE(off_during_run);  // the user's setting is in force while the player runs
  EXPECT_TRUE(m.host.break_checking_on);
}

}  // namespace
}  // namespace solfara::testing
