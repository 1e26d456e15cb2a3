#include "console/drawn_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace solfara::console {
namespace {

using platform::CellPosition;

EditState Typed(std::string line, std::size_t position) {
  return EditState{std::move(line), position, false};
}

// A line placed at the start cell, after the window has scrolled up by scrolls rows.
DrawnLine PlacedLine(CellPosition start, int width, int scrolls) {
  DrawnLine drawn;
  drawn.Place(start, width);
  for (int i = 0; i < scrolls; ++i) drawn.WindowScrolled();
  return drawn;
}

TEST(DrawnLineTest, AChangeIsDrawnFromTheCellOfItsFirstCharacter) {
  const std::string row(40, 'r');  // fills a 40-column row from column 1
  struct Case {
    const char* what;
    CellPosition start;
    int width;
    int scrolls;
    std::string line;
    std::size_t from;
    std::size_t old_length;
    LineDrawing drawing;
  } const kCases[] = {
      {"the whole line", {3, 5}, 80, 0, "abc", 0, 3, {{3, 5}, "abc"}},
      {"from the first changed character", {3, 5}, 80, 0, "abcdef", 2, 6, {{3, 7}, "cdef"}},
      {"a shorter line blanks what it covered", {3, 5}, 80, 0, "cdef", 0, 6, {{3, 5}, "cdef  "}},
      {"a deletion at the end draws blanks only", {3, 5}, 80, 0, "abc", 3, 5, {{3, 8}, "  "}},
      {"from just past a full row: its pending wrap",
       {1, 1},
       40,
       0,
       row + "xyz",
       40,
       43,
       {{1, 41}, "xyz"}},
      {"the window scrolled twice since the start",
       {5, 1},
       40,
       2,
       row + "xyz",
       41,
       43,
       {{4, 2}, "yz"}},
      {"a start scrolled away above the window",
       {1, 1},
       40,
       1,
       row + "xyz",
       0,
       43,
       {{0, 1}, row + "xyz"}},
  };
  for (const Case& c : kCases) {
    const DrawnLine drawn = PlacedLine(c.start, c.width, c.scrolls);
    EXPECT_EQ(drawn.Redraw(Typed(c.line, 0), c.from, c.old_length), c.drawing) << c.what;
  }
}

TEST(DrawnLineTest, OnlyTheEndOfTheLineStandsInThePendingWrap) {
  const std::string row(40, 'r');
  struct Case {
    const char* what;
    int scrolls;
    std::string line;
    std::size_t index;
    CellPosition cell;
  } const kCases[] = {
      {"inside the line", 0, "abcdef", 2, {2, 3}},
      {"the end of a short line", 0, "abcdef", 6, {2, 7}},
      {"the end of a line that fills its row", 0, row, 40, {2, 41}},
      {"the same index inside a longer line: the next row", 0, row + "x", 40, {3, 1}},
      {"after the window scrolled once", 1, row + "x", 41, {2, 2}},
  };
  for (const Case& c : kCases) {
    const DrawnLine drawn = PlacedLine({2, 1}, 40, c.scrolls);
    EXPECT_EQ(drawn.CellAt(Typed(c.line, c.index), c.index), c.cell) << c.what;
  }
}

TEST(DrawnLineTest, AfterAHeightChangeTheLineIsFoundAgainFromTheCursor) {
  struct Case {
    const char* what;
    CellPosition start;
    int width;
    EditState s;
    int new_width;
    CellPosition cursor;  // where the terminal shows the edit position
    LineDrawing drawing;
  } const kCases[] = {
      {"moved down with the window",
       {5, 10},
       80,
       Typed("abcdefgh", 5),
       80,
       {9, 15},
       {{9, 10}, "abcdefgh"}},
      {"the end on the row below",
       {5, 30},
       40,
       Typed(std::string(15, 'a'), 15),
       40,
       {6, 5},
       {{5, 30}, std::string(15, 'a')}},
      {"the end in the pending wrap",
       {5, 1},
       80,
       Typed(std::string(40, 'a'), 40),
       20,
       {6, 21},
       {{5, 1}, std::string(40, 'a')}},
  };
  for (const Case& c : kCases) {
    DrawnLine drawn = PlacedLine(c.start, c.width, 0);
    EXPECT_EQ(drawn.Reanchor(c.s, c.new_width, c.cursor), c.drawing) << c.what;
    // The edit position stands where the terminal showed it.
    EXPECT_EQ(drawn.CellAt(c.s, c.s.position), c.cursor) << c.what;
  }
}

TEST(DrawnLineTest, AFreshStartDrawsThePromptTheRowShowedAndTheLineAfterIt) {
  struct Case {
    const char* what;
    bool prompt_on_row;
    std::string prompt;
  } const kCases[] = {
      {"the row since its last line end", true, "NAME? "},
      {"the prompt went to standard output", false, ""},
  };
  for (const Case& c : kCases) {
    DrawnLine drawn;
    drawn.Drew("the row above");
    drawn.RowEnded();
    drawn.Drew("NAME");
    drawn.Drew("? ");
    drawn.Place({3, 7}, 80);
    drawn.Begin(c.prompt_on_row, 0);
    // What is drawn while the line is edited is no part of its prompt.
    drawn.Drew("typed");
    drawn.RowEnded();
    EXPECT_EQ(drawn.Prompt(), c.prompt) << c.what;
    const EditState s = Typed("typed", 2);
    EXPECT_EQ(drawn.Restart(s, {10, 7}, 40), (LineDrawing{{10, 7}, "typed"})) << c.what;
    EXPECT_EQ(drawn.CellAt(s, 2), (CellPosition{10, 9})) << c.what;
  }
}

TEST(DrawnLineTest, ANewWidthOrAContinueRestartsAndANewHeightReanchors) {
  struct Case {
    const char* what;
    bool resized;
    bool new_width;
    int continues;
    Refit refit;
  } const kCases[] = {
      {"nothing changed", false, false, 3, Refit::kNone},
      {"a new height", true, false, 3, Refit::kReanchor},
      {"a new width", true, true, 3, Refit::kRestart},
      {"a continue", false, false, 4, Refit::kRestart},
      {"a continue and a new height", true, false, 4, Refit::kRestart},
  };
  for (const Case& c : kCases) {
    DrawnLine drawn;
    drawn.Begin(true, 3);
    EXPECT_EQ(drawn.Follow(c.resized, c.new_width, c.continues), c.refit) << c.what;
    // Seen once, a continue restarts no more.
    EXPECT_EQ(drawn.Follow(false, false, c.continues), Refit::kNone) << c.what;
  }
}

}  // namespace
}  // namespace solfara::console
