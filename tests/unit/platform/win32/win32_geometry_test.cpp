// The window's cells in the console's screen buffer.
#include "platform/win32/win32_geometry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace solfara::platform {
namespace {

TEST(WindowGeometryTest, TheVisibleWindowOfTheBuffer) {
  // A classic console: 120 columns, a buffer of 9001 rows scrolled to rows 100 to 129.
  const WindowGeometry window = GeometryOf(0, 100, 119, 129);
  EXPECT_EQ(window.width, 120);
  EXPECT_EQ(window.height, 30);
  EXPECT_EQ(window.rows, 30);
  EXPECT_EQ(ToBuffer(window, {1, 1}), (BufferCell{0, 100}));
  EXPECT_EQ(ToBuffer(window, {30, 120}), (BufferCell{119, 129}));
  EXPECT_EQ(ToScreen(window, {5, 110}), (CellPosition{11, 6}));
  // A cursor the user scrolled out of sight is kept inside the window.
  EXPECT_EQ(ToScreen(window, {0, 20}), (CellPosition{1, 1}));
  EXPECT_EQ(ToScreen(window, {200, 500}), (CellPosition{30, 120}));
  EXPECT_TRUE(InWindow(window, {30, 120}));
  EXPECT_FALSE(InWindow(window, {31, 1}));
  EXPECT_FALSE(InWindow(window, {1, 121}));
  EXPECT_FALSE(InWindow(window, {0, 1}));
}

TEST(WindowGeometryTest, AWindowScrolledSidewaysStartsAtItsLeftColumn) {
  const WindowGeometry window = GeometryOf(40, 0, 79, 24);
  EXPECT_EQ(window.width, 40);
  EXPECT_EQ(ToBuffer(window, {1, 1}), (BufferCell{40, 0}));
  EXPECT_EQ(ToScreen(window, {10, 3}), (CellPosition{4, 1}));
}

TEST(WindowGeometryTest, AOneRowWindowIsTwoRowsOfWhichOnlyTheFirstIsShown) {
  const WindowGeometry window = GeometryOf(0, 7, 79, 7);
  EXPECT_EQ(window.height, 2);
  EXPECT_EQ(window.rows, 1);
  EXPECT_TRUE(InWindow(window, {1, 1}));
  EXPECT_FALSE(InWindow(window, {2, 1}));
  EXPECT_EQ(ToScreen(window, {0, 9}), (CellPosition{1, 1}));
  EXPECT_FALSE(ScrollRows(window, 1).has_value());
}

TEST(WindowGeometryTest, ScrollingMovesRowsTwoToLastUpAndLeavesTheRowsBelow) {
  const WindowGeometry window = GeometryOf(0, 100, 79, 124);  // 25 rows
  // The text window: rows 1 to 24, row 25 untouched.
  const std::optional<Scroll> text = ScrollRows(window, 24);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->moved, (BufferRect{0, 101, 79, 123}));
  EXPECT_EQ(text->clip, (BufferRect{0, 100, 79, 123}));
  EXPECT_EQ(text->to, (BufferCell{0, 100}));
  // The whole screen.
  const std::optional<Scroll> all = ScrollRows(window, 25);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->moved, (BufferRect{0, 101, 79, 124}));
  EXPECT_EQ(all->clip, (BufferRect{0, 100, 79, 124}));
  // A two-row screen's text window is one row: it is blanked, not scrolled.
  EXPECT_FALSE(ScrollRows(GeometryOf(0, 0, 79, 1), 1).has_value());
}

}  // namespace
}  // namespace solfara::platform
