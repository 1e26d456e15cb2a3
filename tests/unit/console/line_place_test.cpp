#include "console/line_place.h"

#include <gtest/gtest.h>

namespace solfara::console {
namespace {

using platform::CellPosition;

TEST(LinePlaceTest, TheCellOfEachCharacter) {
  struct Case {
    const char* what;
    LinePlace place;
    std::size_t index;
    bool wrapped;
    CellPosition cell;
  } const kCases[] = {
      {"the start cell", {3, 5, 80}, 0, false, {3, 5}},
      {"on the same row", {3, 5, 80}, 10, false, {3, 15}},
      {"the last column", {3, 5, 80}, 75, false, {3, 80}},
      {"past it: the next row", {3, 5, 80}, 76, false, {4, 1}},
      {"past it, wrapped: the pending wrap", {3, 5, 80}, 76, true, {3, 81}},
      {"a line from column 1 in 40 columns", {1, 1, 40}, 85, false, {3, 6}},
      {"two full rows, wrapped", {1, 1, 40}, 80, true, {2, 41}},
      {"two full rows, the cursor", {1, 1, 40}, 80, false, {3, 1}},
      {"nothing drawn is never in a wrap", {2, 1, 40}, 0, true, {2, 1}},
      {"a start scrolled off the window", {-1, 30, 40}, 20, false, {0, 10}},
      {"a 1-column window", {2, 1, 1}, 3, false, {5, 1}},
      {"the bottom row of a 25-row screen", {23, 70, 80}, 11, false, {24, 1}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CellOf(c.place, c.index, c.wrapped), c.cell) << c.what;
  }
}

TEST(LinePlaceTest, ScrollingMovesTheStartUp) {
  EXPECT_EQ(Scrolled({10, 7, 80}, 3), (LinePlace{7, 7, 80}));
  EXPECT_EQ(Scrolled({1, 7, 80}, 2), (LinePlace{-1, 7, 80}));
  EXPECT_EQ(Scrolled({4, 7, 80}, 0), (LinePlace{4, 7, 80}));
}

TEST(LinePlaceTest, AfterAResizeTheStartIsFoundFromTheCursor) {
  struct Case {
    const char* what;
    LinePlace before;
    int width;
    CellPosition cursor;  // where the terminal shows the edit position
    std::size_t position;
    bool at_end;
    LinePlace after;
  } const kCases[] = {
      {"a wider window, one row", {5, 10, 40}, 80, {5, 15}, 5, false, {5, 10, 80}},
      {"a shrink: the line takes two rows", {5, 10, 80}, 20, {6, 4}, 14, false, {5, 10, 20}},
      {"a shrink past the start column", {5, 60, 80}, 40, {6, 5}, 5, false, {5, 40, 40}},
      {"the end in the pending wrap", {5, 1, 80}, 20, {6, 21}, 40, true, {5, 1, 20}},
      {"the end on the next row's first cell", {5, 1, 80}, 20, {7, 1}, 40, false, {5, 1, 20}},
  };
  for (const Case& c : kCases) {
    const LinePlace after = Reanchored(c.before, c.width, c.cursor, c.position, c.at_end);
    EXPECT_EQ(after, c.after) << c.what;
    // The edit position's cell is the cursor again.
    EXPECT_EQ(CellOf(after, c.position, c.at_end), c.cursor) << c.what;
  }
}

}  // namespace
}  // namespace solfara::console
