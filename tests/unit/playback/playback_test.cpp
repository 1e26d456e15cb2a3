#include <gtest/gtest.h>

#include "config_bytes.h"
#include "failure_of.h"
#include "playback/play.h"
#include "playback/random_generator.h"
#include "playback/run_command.h"
#include "playback/sites.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

constexpr const char* kPath = TestMachine::kConfigPath;

// A configuration file of the player and the entries, padded to 21 records.
constexpr failures::Site kSite{0x1000, 0x0100};

std::string Command(const FakeProcesses::Command& run) {
  return run.command;
}

TEST(InterpreterPathTest, FirstExactComspecOrTheDefault) {
  struct Case {
    std::vector<std::string> environment;
    const char* path;
  } const kCases[] = {
      {{"COMSPEC=/bin/bash"}, "/bin/bash"},
      {{"A=1", "COMSPEC=/one", "COMSPEC=/two"}, "/one"},
      {{"comspec=/lower"}, "DEFAULT"},
      {{" COMSPEC=/blank"}, "DEFAULT"},
      {{"COMSPECX=/other"}, "DEFAULT"},
      {{"COMSPEC=/trailing  "}, "/trailing  "},  // taken unchanged
      {{"COMSPEC="}, ""},
      {{}, "DEFAULT"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(playback::InterpreterPath(c.environment, "DEFAULT"), c.path);
  }
}

class RunCommandTest : public ::testing::Test {
 protected:
  RunCommandTest() { m_.host.BreakCheckingOff(); }
  // The failure message the run ends with, or "" when it returns.
  std::string Run(const std::string& command) {
    return m_.FailureOfSteps(
        [&] { playback::RunCommand(m_.Session(), command, playback::kSiteListRun); });
  }
  TestMachine m_;
  // The session is made when first used, once the machine is set up.
  console::Output& output() { return m_.Session().output; }
};

TEST_F(RunCommandTest, TheLongestCommandRunsAndOneMoreIsRefusedBeforeAnythingChanges) {
  m_.RedirectOutput();
  EXPECT_EQ(Run(std::string(124, 'x')), "");
  ASSERT_EQ(m_.processes.runs.size(), 1U);
  EXPECT_EQ(m_.processes.runs[0].command, std::string(124, 'x'));
  EXPECT_EQ(m_.processes.runs[0].interpreter, "C:\\COMMAND.COM");
  EXPECT_EQ(Run(std::string(125, 'x')), "Illegal function call");
  EXPECT_EQ(m_.processes.runs.size(), 1U);
  EXPECT_FALSE(m_.screen.handed_over);
}

TEST_F(RunCommandTest, StartFailuresAreReportedAfterTheMachineIsTakenBack) {
  struct Case {
    platform::StartError error;
    const char* failure;
  } const kCases[] = {{platform::StartError::kNoMemory, "Out of memory"},
                      {platform::StartError::kOther, "Illegal function call"}};
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    m.files.files[kPath].bytes = ConfigBytes("play", {"A"});
    m.processes.result = c.error;
    m.Run("-L");
    EXPECT_EQ(FailureMessageOf(m.handles.output), c.failure);
    EXPECT_FALSE(m.screen.handed_over);
    EXPECT_TRUE(m.host.break_checking_on);  // given back by the end, after being taken again
  }
}

TEST_F(RunCommandTest, NoComspecUsesTheDefaultInterpreter) {
  m_.host.environment = {"PATH=/bin"};
  EXPECT_EQ(Run("x"), "");
  EXPECT_EQ(m_.processes.runs.at(0).interpreter, "\\COMMAND.COM");
}

TEST_F(RunCommandTest, TheScreenIsHandedOverAndTheCursorTakenBackFromTheCommand) {
  m_.screen.cursor = {3, 1};
  output().PrintText("abc", kSite);
  m_.processes.on_run = [&](const FakeProcesses::Command&) {
    EXPECT_TRUE(m_.screen.handed_over);
    EXPECT_EQ(m_.screen.cursor, (CellPosition{3, 4}));  // where the launcher's output ended
    EXPECT_TRUE(m_.host.break_checking_on);
    m_.screen.PutText({4, 1}, "player");
    m_.screen.cursor = {5, 7};
  };
  EXPECT_EQ(Run("x"), "");
  EXPECT_FALSE(m_.screen.handed_over);
  EXPECT_FALSE(m_.host.break_checking_on);
  output().PrintText("z", kSite);
  EXPECT_EQ(m_.screen.Text(5), "      z");
}

// What follows a command is printed where it left the cursor, in the terminal's own terms:
// on the last row the whole screen scrolls with the terminal, and nothing is asked.
TEST_F(RunCommandTest, WhatFollowsACommandIsPrintedWhereItLeftTheCursorWithoutAsking) {
  m_.screen.Fill('#');
  m_.processes.on_run = [&](const FakeProcesses::Command&) { m_.screen.cursor = {25, 12}; };
  EXPECT_EQ(Run("x"), "");
  output().PrintLine("next", kSite);
  EXPECT_FALSE(output().Flush());
  EXPECT_EQ(m_.screen.cursor_reads, 0);
  EXPECT_EQ(m_.screen.scrolls, 1);
  EXPECT_EQ(m_.screen.Row(24).substr(8, 10), "###next###");
  EXPECT_EQ(m_.screen.Text(25), "");
  EXPECT_EQ(m_.screen.cursor, (CellPosition{25, 1}));
}

TEST_F(RunCommandTest, WithRedirectedOutputWhatFollowsACommandIsItsOwnBytesAlone) {
  m_.RedirectOutput();
  m_.processes.on_run = [&](const FakeProcesses::Command&) { m_.screen.cursor = {25, 1}; };
  EXPECT_EQ(Run("x"), "");
  EXPECT_EQ(m_.handles.output, "");
  output().PrintLine("next", kSite);
  EXPECT_FALSE(output().Flush());
  EXPECT_EQ(m_.handles.output, "next\r\n");
  EXPECT_EQ(m_.screen.cursor_reads, 0);
  EXPECT_EQ(m_.screen.scrolls, 0);
}

TEST_F(RunCommandTest, CommandsInARowAskNothingAndMoveNothing) {
  int moved = 0;
  m_.processes.on_run = [&](const FakeProcesses::Command&) {
    if (m_.screen.cursor != (CellPosition{9, 9})) ++moved;
    m_.screen.cursor = {9, 9};  // where each command leaves it
  };
  m_.screen.cursor = {9, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Run("x"), "");
  EXPECT_EQ(m_.screen.cursor_reads, 0);
  EXPECT_EQ(moved, 0);  // never to a guessed position
  EXPECT_EQ(m_.keyboard.mode_changes, 0);
}

class PlayTest : public ::testing::Test {
 protected:
  PlayTest() { m_.RedirectOutput(); }
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const auto& run : m_.processes.runs) commands.push_back(Command(run));
    return commands;
  }
  TestMachine m_;
};

TEST_F(PlayTest, ListPlayRunsEntriesInOrderUpToTheFirstBlankOne) {
  m_.files.files[kPath].bytes = ConfigBytes("play -q", {"A.VOC", "B.VOC", "C.VOC", "", "E.VOC"});
  EXPECT_EQ(m_.Run("-L"), 0);
  EXPECT_EQ(Commands(),
            (std::vector<std::string>{"play -q A.VOC", "play -q B.VOC", "play -q C.VOC"}));
  // Records 1 to 5 were read; record 6 (entry 5) never.
  const std::vector<std::string> reads = {"read 0", "read 30", "read 60", "read 90", "read 120"};
  std::vector<std::string> seen;
  for (const std::string& entry : m_.files.log) {
    if (entry.rfind("read", 0) == 0) seen.push_back(entry);
  }
  EXPECT_EQ(seen, reads);
  EXPECT_EQ(m_.handles.output, "");
}

TEST_F(PlayTest, ListPlayKeepsTheFileOpenWhileThePlayerRuns) {
  m_.files.files[kPath].bytes = ConfigBytes("p", {"A"});
  int open_during_run = 0;
  m_.processes.on_run = [&](const FakeProcesses::Command&) {
    open_during_run = m_.files.open_handles;
  };
  m_.Run("-L");
  EXPECT_EQ(open_during_run, 1);
  EXPECT_EQ(m_.files.open_handles, 0);
}

// Each record the file does not hold reads as 30 NULs, which the play line carries whole.
TEST_F(PlayTest, ListPlayOfAShortFileRunsItsNulEntries) {
  m_.files.files[kPath].bytes = Record("p") + Record("A");
  EXPECT_EQ(m_.Run("-L"), 0);
  std::vector<std::string> expected(20, "p " + std::string(30, '\0'));
  expected[0] = "p A";
  EXPECT_EQ(Commands(), expected);
  EXPECT_EQ(m_.handles.output, "");
}

TEST_F(PlayTest, AMissingFileIsCreatedAndItsNulPlayLineRuns) {
  const std::string line = std::string(30, '\0') + " " + std::string(30, '\0');
  {
    TestMachine m;
    m.RedirectOutput();
    m.Run("-L");
    EXPECT_EQ(m.processes.runs.size(), 20U);
    for (const auto& run : m.processes.runs) EXPECT_EQ(Command(run), line);
    EXPECT_EQ(m.files.files.at(kPath).bytes, "");
  }
  {
    TestMachine m;
    m.RedirectOutput();
    m.Run("-R");
    ASSERT_EQ(m.processes.runs.size(), 1U);
    EXPECT_EQ(Command(m.processes.runs[0]), line);
    EXPECT_EQ(m.handles.output, "");
    EXPECT_EQ(m.files.files.at(kPath).bytes, "");
  }
}

TEST_F(PlayTest, RandomPlayPlaysTheEntryDrawnAtTheTimeOfDay) {
  std::vector<std::string> all;
  for (int k = 1; k <= 20; ++k) all.push_back("E" + std::to_string(k));
  const std::vector<std::string> three = {"A", "B", "C"};
  struct Case {
    platform::TimeOfDayParts time;
    const std::vector<std::string>& entries;
    const char* played;
  } const kCases[] = {
      {{0, 0, 0, 0}, all, "p E12"},     // record 13
      {{12, 0, 0, 0}, all, "p E20"},    // record 21
      {{7, 30, 15, 42}, all, "p E15"},  // record 16
      {{23, 59, 59, 99}, all, "p E8"},  // record 9
      {{10, 0, 1, 0}, three, "p C"},    // record 9 is blank, then record 4
      {{10, 0, 10, 0}, three, "p B"},   // record 3 at once
      {{10, 0, 4, 0}, three, "p C"},    // records 14 and 14 are blank, then 4
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    m.host.time = c.time;
    m.files.files[kPath].bytes = ConfigBytes("p", c.entries);
    m.Run("-R");
    ASSERT_EQ(m.processes.runs.size(), 1U);
    EXPECT_EQ(Command(m.processes.runs[0]), c.played) << c.time.hours << ":" << c.time.seconds;
    EXPECT_EQ(m.files.open_handles, 0);
  }
}

TEST_F(PlayTest, RandomPlaySameTimeSameRecord) {
  std::vector<std::string> entries = {"A", "B", "C", "D", "E", "F", "G"};
  std::vector<std::string> first;
  for (int run = 0; run < 2; ++run) {
    TestMachine m;
    m.RedirectOutput();
    m.host.time = {6, 5, 4, 3};
    m.files.files[kPath].bytes = ConfigBytes("p", entries);
    m.Run("-R");
    ASSERT_EQ(m.processes.runs.size(), 1U);
    first.push_back(Command(m.processes.runs[0]));
  }
  EXPECT_EQ(first[0], first[1]);
}

TEST_F(PlayTest, RandomPlayWithOnlyEntry1AlwaysPlaysIt) {
  for (int hundredths = 0; hundredths < 100; hundredths += 9) {
    TestMachine m;
    m.RedirectOutput();
    m.host.time = {8, 0, 0, hundredths};
    m.files.files[kPath].bytes = ConfigBytes("p", {"ONLY.VOC"});
    m.Run("-R");
    ASSERT_EQ(m.processes.runs.size(), 1U);
    EXPECT_EQ(Command(m.processes.runs[0]), "p ONLY.VOC");
  }
}

TEST_F(PlayTest, RandomPlayWithNothingConfiguredRingsAndSaysSo) {
  m_.files.files[kPath].bytes = ConfigBytes("p", {});
  EXPECT_EQ(m_.Run("-R"), 0);
  EXPECT_EQ(m_.handles.output, "\aPROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE\r\n");
  EXPECT_TRUE(m_.processes.runs.empty());
  EXPECT_EQ(m_.files.open_handles, 0);
}

TEST_F(PlayTest, RandomPlayWithRecord2BlankEndsWhenRecord2IsDrawn) {
  // Entry 1 blank, entries 2 to 20 filled: the message exactly when record 2 comes up first.
  std::vector<std::string> entries = {""};
  for (int k = 2; k <= 20; ++k) entries.push_back("E" + std::to_string(k));
  struct Case {
    int second;          // of 10:00
    const char* played;  // nothing: the bell and the message
  } const kCases[] = {
      {5, nullptr},   // record 2 first
      {37, nullptr},  // record 2 first
      {0, "p E20"},   // record 21
      {10, "p E2"},   // record 3
      {12, "p E18"},  // record 19
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    m.host.time = {10, 0, c.second, 0};
    m.files.files[kPath].bytes = ConfigBytes("p", entries);
    m.Run("-R");
    if (c.played == nullptr) {
      EXPECT_TRUE(m.processes.runs.empty()) << c.second;
      EXPECT_EQ(m.handles.output, "\aPROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE\r\n");
    } else {
      ASSERT_EQ(m.processes.runs.size(), 1U) << c.second;
      EXPECT_EQ(Command(m.processes.runs[0]), c.played) << c.second;
    }
  }
}

TEST_F(PlayTest, RandomPlayOnTheScreenRingsThenPrintsTheMessageLine) {
  TestMachine m;
  m.screen.cursor = {2, 1};
  m.files.files[kPath].bytes = ConfigBytes("p", {});
  m.Run("-r");
  EXPECT_EQ(m.screen.bells, 1);
  EXPECT_EQ(m.screen.Text(2), "PROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE");
  EXPECT_EQ(m.screen.cursor, (CellPosition{3, 1}));
}

}  // namespace
}  // namespace solfara::testing
