#include "console/ending.h"

#include <gtest/gtest.h>

#include "test_machine.h"

namespace solfara::testing {
namespace {

using console::Console;
using console::Ending;
using console::Site;

constexpr Site kSite{0x1000, 0x01D2};

class EndingTest : public ::testing::Test {
 protected:
  template <typename F>
  int Ends(F&& f) {
    console_.Start();
    try {
      f();
    } catch (const MachineExit& e) {
      return e.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  TestMachine m_;
  Console console_{m_.machine};
  Ending ending_{m_.machine, console_};
};

TEST(FailureMessagesTest, EveryNumberHasItsTextAndOthersAreUnprintable) {
  struct Case {
    int code;
    const char* message;
  } const kCases[] = {
      {5, "Illegal function call"},    {7, "Out of memory"},       {14, "Out of string space"},
      {24, "Device timeout"},          {25, "Device fault"},       {27, "Out of paper"},
      {52, "Bad file name or number"}, {53, "File not found"},     {55, "File already open"},
      {57, "Device I/O error"},        {61, "Disk full"},          {62, "Input past end of file"},
      {63, "Bad record number"},       {67, "Too many files"},     {68, "Device unavailable"},
      {70, "Permission denied"},       {71, "Disk not ready"},     {72, "Disk-media error"},
      {75, "Path/File access error"},  {76, "Path not found"},     {1, "Unprintable error"},
      {6, "Unprintable error"},        {255, "Unprintable error"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(console::FailureMessage(static_cast<console::FailureCode>(c.code)), c.message);
  }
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
  for (const Case& c : kCases) EXPECT_EQ(console::CriticalFailureCode(c.error), c.code);
}

TEST_F(EndingTest, NumberedReportIsOneLineWithModuleAndLocation) {
  m_.RedirectOutput();
  EXPECT_EQ(Ends([&] { ending_.ReportFailure(61, kSite); }), 0);
  EXPECT_EQ(m_.handles.output, "\r\nDisk full in module SOLFARA  at address 1000:01D2\r\n");
  EXPECT_EQ(console::ReportLine(61, kSite).size(), 9U + 4 + 7 + 8 + 12 + 9);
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
    Console console(m.machine);
    Ending ending(m.machine, console);
    console.Start();
    try {
      (void)m.keyboard.ReadKey();  // the program has begun reading the first burst
      ending.ReportFailure(75, kSite);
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
  EXPECT_EQ(Ends([&] { ending_.ReportBreak(); }), 0);
  EXPECT_EQ(m_.screen.Text(2), "         *Break*");
  EXPECT_EQ(m_.screen.Text(3), "Hit any key to return to system");
  EXPECT_GE(m_.keyboard.discards, 2);
}

TEST_F(EndingTest, BreakWithRedirectedOutputGoesToTheOutput) {
  m_.RedirectOutput();
  EXPECT_EQ(Ends([&] { ending_.ReportBreak(); }), 0);
  EXPECT_EQ(m_.handles.output, "*Break*");
}

TEST_F(EndingTest, ShortFormHasNoLocationAndNoPrompt) {
  m_.screen.cursor = {1, 1};
  EXPECT_EQ(Ends([&] { ending_.ReportShort("Far heap corrupt"); }), 0);
  EXPECT_EQ(m_.screen.Text(2), "Far heap corrupt");
  EXPECT_EQ(m_.screen.Text(3), "");
  EXPECT_EQ(m_.screen.cursor, (CellPosition{3, 1}));
}

TEST_F(EndingTest, EveryEndClosesTheFilesAndGivesBackBreakChecking) {
  int closed = 0;
  ending_.SetFileCloser([&] { ++closed; });
  m_.RedirectOutput();
  m_.host.break_checking_on = false;
  EXPECT_EQ(Ends([&] { ending_.EndProgram(); }), 0);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(m_.host.break_checking_on);
  EXPECT_EQ(m_.handles.output, "");
}

TEST(StartupTest, VersionAndMemoryChecks) {
  struct Case {
    std::pair<int, int> version;
    platform::MemoryState program;
    platform::MemoryState free;
    bool text_storage;
    const char* output;  // with standard output redirected; null: the option list follows
  } const kCases[] = {
      {{1, 99}, platform::MemoryState::kOk, platform::MemoryState::kOk, true, ""},
      {{2, 0},
       platform::MemoryState::kOk,
       platform::MemoryState::kOk,
       true,
       "\r\nRequires DOS 2.10 or later\r\n"},
      {{2, 10}, platform::MemoryState::kOk, platform::MemoryState::kOk, true, nullptr},
      {{3, 30},
       platform::MemoryState::kTooSmall,
       platform::MemoryState::kOk,
       true,
       "\r\nOut of memory\r\n"},
      {{3, 30},
       platform::MemoryState::kOk,
       platform::MemoryState::kArenaDamaged,
       true,
       "\r\nDOS memory-arena error\r\n"},
      {{3, 30},
       platform::MemoryState::kOk,
       platform::MemoryState::kHeapCorrupt,
       true,
       "\r\nFar heap corrupt\r\n"},
      {{3, 30},
       platform::MemoryState::kOk,
       platform::MemoryState::kOk,
       false,
       "\r\nOut of memory in module SOLFARA  at address 1000:0038\r\n"},
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    m.host.version = c.version;
    m.host.program_memory = c.program;
    m.host.free_memory = c.free;
    m.host.text_storage = c.text_storage;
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
