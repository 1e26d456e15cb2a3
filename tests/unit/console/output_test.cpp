#include "console/output.h"

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config_bytes.h"
#include "session/ending.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

using console::Output;

constexpr failures::Site kSite{0x1000, 0x0100};

// The dialogue's form: the screen cleared, then the console position brought to the cell by
// its own line ends and blanks, and the screen filled, so that what is drawn next shows.
Output& DrawingFrom(TestMachine& m, CellPosition at, char fill = '#') {
  Output& output = m.Session().output;
  EXPECT_FALSE(output.ClearScreen());
  for (int row = 1; row < at.row; ++row) output.NewLine(kSite);
  output.PrintText(std::string(at.column - 1, ' '), kSite);
  EXPECT_FALSE(output.Flush());
  m.screen.Fill(fill);
  m.screen.scrolls = 0;
  return output;
}

class ConsoleOutputTest : public ::testing::Test {
 protected:
  // The session is made when first used, once the machine is set up.
  Output& Start() { return m_.Session().output; }

  TestMachine m_;
};

TEST_F(ConsoleOutputTest, FitRuleOnTheScreen) {
  struct Case {
    int start_column;
    std::size_t length;
    bool new_line;  // the item starts on the next row
  } const kCases[] = {
      {1, 80, false},                    // exactly fills the row
      {1, 200, false},                   // column 1: never a line end in front, however long
      {1, 300, false}, {71, 10, false},  // fits in the last ten columns
      {71, 11, true},                    // one too many
      {2, 79, false},  {2, 256, true},   // 256 or more never stays on a row already begun
      {80, 1, false},  {81, 1, true},    // pending wrap: any non-empty item starts on the next row
      {81, 0, false},                    // an empty item writes nothing
  };
  // Drawn by the dialogue from its own position, and printed where the terminal's cursor
  // stands: the same rows either way.
  for (const bool drawn : {true, false}) {
    for (const Case& c : kCases) {
      TestMachine m;
      Output& output = drawn ? DrawingFrom(m, {5, 1}, ' ') : m.Session().output;
      if (!drawn) m.screen.cursor = {5, 1};
      output.PrintText(std::string(c.start_column - 1, '.'), kSite);
      output.PrintText(std::string(c.length, 'X'), kSite);
      EXPECT_FALSE(output.Flush());
      const int expected_row = c.new_line ? 6 : 5;
      if (c.length > 0) {
        const int column = c.new_line ? 1 : c.start_column;
        EXPECT_EQ(m.screen.Row(expected_row)[column - 1], 'X')
            << "drawn " << drawn << " start " << c.start_column << " length " << c.length;
      }
      if (c.new_line) {
        EXPECT_EQ(m.screen.Row(5).find('X'), std::string::npos)
            << "drawn " << drawn << " start " << c.start_column;
      }
      EXPECT_EQ(m.screen.cursor_reads, 0);
    }
  }
}

TEST_F(ConsoleOutputTest, FitRuleOnRedirectedOutputCountsTheOutputColumn) {
  struct Case {
    std::size_t before;
    std::size_t length;
    bool line_end;
  } const kCases[] = {
      {0, 300, false},  // column 1
      {70, 10, false}, {70, 11, true},
      {100, 0, true},  // the room is negative: even an empty item gets a line end
      {100, 1, true},  {5, 256, true},
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.RedirectOutput();
    Output& output = m.Session().output;
    output.PrintText(std::string(c.before, '.'), kSite);
    output.PrintText(std::string(c.length, 'X'), kSite);
    EXPECT_FALSE(output.Flush());
    const std::string expected =
        std::string(c.before, '.') + (c.line_end ? "\r\n" : "") + std::string(c.length, 'X');
    EXPECT_EQ(m.handles.output, expected) << "before " << c.before << " length " << c.length;
    EXPECT_EQ(m.screen.cursor_reads, 0);  // redirected output never asks the terminal
  }
}

TEST_F(ConsoleOutputTest, LongTextWrapsAtColumnWAndScrollsOnlyTheWindow) {
  Output& output = DrawingFrom(m_, {24, 1});
  output.PrintText(std::string(80, 'a') + std::string(5, 'b'), kSite);
  EXPECT_FALSE(output.Flush());
  // Rows 1 to 24 scrolled once: 'a' moved up to row 23, 'b' on the fresh row 24.
  EXPECT_EQ(m_.screen.Row(23), std::string(80, 'a'));
  EXPECT_EQ(m_.screen.Text(24), "bbbbb");
  EXPECT_EQ(m_.screen.Row(25), std::string(80, '#'));  // row H is never scrolled or written
  EXPECT_FALSE(m_.screen.last_row_written);
  EXPECT_EQ(m_.screen.cursor, (CellPosition{24, 6}));
  output.PrintLine("", kSite);
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(m_.screen.cursor, (CellPosition{24, 1}));
  EXPECT_EQ(m_.screen.scrolls, 2);
}

TEST_F(ConsoleOutputTest, PendingWrapKeepsTheCursorInColumnW) {
  Output& output = DrawingFrom(m_, {2, 1}, ' ');
  output.PrintText(std::string(80, 'x'), kSite);
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(m_.screen.cursor, (CellPosition{2, 80}));
  EXPECT_EQ(m_.screen.Text(3), "");
  output.PrintText("y", kSite);
  EXPECT_EQ(m_.screen.Text(3), "y");
}

// Printed output goes where the cursor stands, row H too, and scrolls with the terminal:
// nothing is asked, moved or kept.
TEST_F(ConsoleOutputTest, PrintedOnRowHItScrollsTheWholeScreenWithTheTerminal) {
  Output& output = Start();
  m_.screen.Fill('#');
  m_.screen.cursor = {25, 7};
  output.PrintText("hi", kSite);
  output.PrintLine("", kSite);
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(m_.screen.scrolls, 1);
  EXPECT_EQ(m_.screen.Row(24).substr(0, 10), "######hi##");
  EXPECT_EQ(m_.screen.Text(25), "");
  EXPECT_EQ(m_.screen.cursor, (CellPosition{25, 1}));
  EXPECT_EQ(m_.screen.cursor_reads, 0);
}

TEST_F(ConsoleOutputTest, RedirectedLinesEndInCrLfAndTheBellIsByte7) {
  m_.RedirectOutput();
  Output& output = Start();
  output.PrintLine("ONE", kSite);
  output.Beep(kSite);
  output.PrintNumber(-3.0F, kSite);
  output.NewLine(kSite);
  EXPECT_FALSE(output.ClearScreen());
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(m_.handles.output, "ONE\r\n\a-3 \r\n");
  EXPECT_EQ(m_.screen.bells, 0);
}

TEST_F(ConsoleOutputTest, ClearScreenBlanksEverythingEvenWhenRedirected) {
  m_.RedirectOutput();
  Output& output = Start();
  m_.screen.Fill('#');
  EXPECT_FALSE(output.ClearScreen());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(m_.screen.Text(row), "") << row;
  EXPECT_EQ(m_.handles.output, "");
  EXPECT_EQ(m_.screen.cursor, (CellPosition{1, 1}));
}

TEST_F(ConsoleOutputTest, BeepOnTheScreenMovesNothing) {
  Output& output = Start();
  m_.screen.cursor = {4, 9};
  output.Beep(kSite);
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(m_.screen.bells, 1);
  EXPECT_EQ(m_.handles.output, "");
  output.PrintText("x", kSite);
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(m_.screen.Row(4)[8], 'x');
}

TEST(KeyLineTest, ToggleShowsKeyNumbersInFieldsOfEight) {
  struct Case {
    int width;
    const char* line;
  } const kCases[] = {
      {80, "1       2       3       4       5       6       7       8       9       10      "},
      {40, "1       2       3       4       5       "},
  };
  for (const Case& c : kCases) {
    TestMachine m(c.width, 25);
    Output& output = m.Session().output;
    m.screen.Fill('#');
    output.ToggleKeyLine();
    EXPECT_EQ(m.screen.Row(25), c.line);
    EXPECT_FALSE(output.ClearScreen());
    EXPECT_EQ(m.screen.Row(25), c.line);  // clearing redraws the key line while it is shown
    output.ToggleKeyLine();
    EXPECT_EQ(m.screen.Text(25), "");
  }
}

TEST_F(ConsoleOutputTest, OptionListOn40ColumnsWrapsOnlyTheLongLine) {
  TestMachine m(40, 25);
  m.screen.cursor = {1, 1};
  m.Run("");
  EXPECT_EQ(m.screen.Text(1), "COMMAND LINE OPTIONS -");
  EXPECT_EQ(m.screen.Text(2), " -C  CONFIGURE PROGRAM");
  EXPECT_EQ(m.screen.Text(3), " -R  RANDOM PLAY (USED IN BOOTING)");
  EXPECT_EQ(m.screen.Text(4), " -L  PLAY ALL FILES IN LIST");
}

TEST_F(ConsoleOutputTest, NoScreenAtAllStillPrintsToRedirectedOutput) {
  m_.screen.present = false;
  m_.RedirectOutput();
  m_.Run("x");
  EXPECT_NE(m_.handles.output.find("COMMAND LINE OPTIONS"), std::string::npos);
}

TEST(BackgroundTest, InTheBackgroundOutputGoesToStandardOutputAsPlainBytesWithoutAPrompt) {
  TestMachine m;
  m.screen.foreground = false;  // solfara -R &
  m.screen.Fill('#');
  m.files.files[TestMachine::kConfigPath].bytes = ConfigBytes("play", {});
  m.Run("-R");  // nothing configured: the bell and the message
  EXPECT_EQ(m.handles.output, "\aPROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE\r\n");
  EXPECT_EQ(m.screen.Text(1), std::string(80, '#'));
  EXPECT_EQ(m.screen.cursor_reads, 0);
  EXPECT_EQ(m.screen.bells, 0);

  TestMachine failing;
  failing.screen.foreground = false;
  failing.files.Arm(FileStep::kOpen, TestMachine::kConfigPath, FileCondition::kBusy);
  failing.files.files[TestMachine::kConfigPath];
  failing.Run("-L");
  EXPECT_EQ(failing.handles.output,
            "\r\nPermission denied in module SOLFARA  at address 1000:0262\r\n");
  EXPECT_EQ(failing.keyboard.discards, 0);  // no key prompt
  EXPECT_EQ(failing.keyboard.mode_changes, 0);
}

TEST(BackgroundTest, TheDialogueWaitsForTheForegroundBeforeItTouchesTheTerminal) {
  TestMachine m;
  m.screen.foreground = false;
  m.keyboard.Paste("play\r");
  m.keyboard.Paste("\r");
  m.Run("-C");
  EXPECT_GE(m.screen.foreground_waits, 1);
  EXPECT_EQ(m.screen.Text(1), ".VOC FILE PLAYER (AND PATH?) ? play");
  EXPECT_EQ(m.handles.output, "");
}

}  // namespace
}  // namespace solfara::testing
