/*
 * Converts between screen cells, counted from 1, and buffer cells, counted from 0, and works out
 * the rectangles of a one-row scroll. GeometryOf builds the window the other functions take. They
 * keep no state, so a moved or resized window needs a new geometry.
 */
#include "platform/win32/win32_geometry.h"

#include <algorithm>

namespace solfara::platform {

WindowGeometry GeometryOf(int left, int top, int right, int bottom) {
  WindowGeometry window;
  window.left = left;
  window.top = top;
  window.width = std::max(1, right - left + 1);
  window.rows = std::max(1, bottom - top + 1);
  // A one-row window gets height 2 but rows 1, so InWindow refuses row 2.
  window.height = std::max(2, window.rows);
  return window;
}

bool InWindow(const WindowGeometry& window, CellPosition at) {
  return at.row >= 1 && at.row <= window.rows && at.column >= 1 && at.column <= window.width;
}

BufferCell ToBuffer(const WindowGeometry& window, CellPosition at) {
  return BufferCell{window.left + at.column - 1, window.top + at.row - 1};
}

CellPosition ToScreen(const WindowGeometry& window, BufferCell cell) {
  return CellPosition{std::clamp(cell.y - window.top + 1, 1, window.rows),
                      std::clamp(cell.x - window.left + 1, 1, window.width)};
}

std::optional<Scroll> ScrollRows(const WindowGeometry& window, int last) {
  last = std::min(last, window.rows);
  if (last < 2) return std::nullopt;
  const int right = window.left + window.width - 1;
  const int bottom = window.top + last - 1;
  Scroll scroll;
  // With top 100 and last 25, rows 101 to 124 move to 100 and the clip is 100 to 124.
  scroll.moved = BufferRect{window.left, window.top + 1, right, bottom};
  scroll.clip = BufferRect{window.left, window.top, right, bottom};
  scroll.to = BufferCell{window.left, window.top};
  return scroll;
}

}  // namespace solfara::platform
