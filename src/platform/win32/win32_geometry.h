// The screen as the visible window of a console screen buffer: its cells in the buffer's
// coordinates, which count from 0 at the buffer's top left.
#pragma once

#include "platform/platform.h"

namespace solfara::platform {

struct BufferCell {
  int x = 0;
  int y = 0;
  bool operator==(const BufferCell&) const = default;
};

struct WindowGeometry {
  int left = 0;  // the window's top-left cell in the buffer
  int top = 0;
  int width = 80;   // W
  int height = 25;  // H, at least 2
  int rows = 25;    // the window's own rows: 1 for a one-row window, whose row 2 is nowhere
};

/// The geometry of the window with these inclusive buffer bounds (srWindow).
WindowGeometry GeometryOf(int left, int top, int right, int bottom);

/// Whether a screen cell lies in the window.
bool InWindow(const WindowGeometry& window, CellPosition at);

/// The buffer cell of a screen cell.
BufferCell ToBuffer(const WindowGeometry& window, CellPosition at);

/// The screen cell of a buffer cell, kept inside the window.
CellPosition ToScreen(const WindowGeometry& window, BufferCell cell);

struct BufferRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const BufferRect&) const = default;
};

struct Scroll {
  BufferRect moved;  // the rows that move up by one
  BufferRect clip;   // the rows that may change: the top one is lost, the last one blanked
  BufferCell to;     // where the moved rows' top-left cell goes
};

/// Scrolling rows 1 to last of the window up by one; nothing when there is only one row to
/// scroll, which is blanked instead.
std::optional<Scroll> ScrollRows(const WindowGeometry& window, int last);

}  // namespace solfara::platform
