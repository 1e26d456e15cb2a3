#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <string>

#include "test_machine.h"

namespace solfara::testing {
namespace {

TEST(CommandTailTest, ReducesTheRawTail) {
  struct Case {
    std::string raw;
    std::string tail;
  } const kCases[] = {
      {"", ""},
      {"   ", ""},
      {"-c", "-C"},
      {"   -r", "-R"},
      {"-L ", "-L "},    // trailing blanks are kept
      {"\t-C", "\t-C"},  // only blanks are skipped
      {"-c x", "-C X"},
      {"-l\rjunk", "-L"},    // cut at CR
      {"\xe9-c", "\xe9-C"},  // bytes from 80h on are kept unchanged
      {"-config", "-CONFIG"},
      {std::string(200, 'x'), std::string(126, 'X')},  // cut to the 126 bytes DOS keeps
      {std::string(124, ' ') + "-l", "-L"},            // cut before the blanks are skipped
      {std::string(125, ' ') + "-l", "-"},
      {std::string(126, ' ') + "-l", ""},
      {"-c" + std::string(130, ' '), "-C" + std::string(124, ' ')},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(launcher::CommandTail(c.raw), c.tail) << "raw '" << c.raw << "'";
  }
  EXPECT_EQ(launcher::CommandTail(std::string_view("-r\0x", 4)), "-R");
}

TEST(DispatchTest, OptionListOnTheScreenStartsWhereTheCursorStood) {
  TestMachine m;
  m.screen.cursor = {3, 1};
  EXPECT_EQ(m.Run(""), 0);
  EXPECT_EQ(m.screen.Text(3), "COMMAND LINE OPTIONS -");
  EXPECT_EQ(m.screen.Row(3).substr(0, 23), "COMMAND LINE OPTIONS - ");
  EXPECT_EQ(m.screen.Text(4), " -C  CONFIGURE PROGRAM");
  EXPECT_EQ(m.screen.Text(5), " -R  RANDOM PLAY (USED IN BOOTING)");
  EXPECT_EQ(m.screen.Text(6), " -L  PLAY ALL FILES IN LIST");
  EXPECT_EQ(m.screen.cursor, (CellPosition{7, 1}));
  EXPECT_EQ(m.handles.output, "");
  EXPECT_FALSE(m.keyboard.raw);
}

}  // namespace
}  // namespace solfara::testing
