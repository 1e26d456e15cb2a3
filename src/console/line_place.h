// Where the line being edited stands on the screen: pure arithmetic on its start
// cell and the width it wraps at, apart from the drawing.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace solfara::console {

struct LinePlace {
  int row = 1;  // of the start cell; below 1 once the window has scrolled the start away
  int column = 1;
  int width = 80;
  bool operator==(const LinePlace&) const = default;
};

/// The cell of the character at index. With wrapped set, an index that falls just past a
/// full row stands in that row's pending wrap (column W + 1), as the end of a line does.
platform::CellPosition CellOf(const LinePlace& place, std::size_t index, bool wrapped);

/// The same line after the window scrolled up by rows.
LinePlace Scrolled(LinePlace place, int rows);

/// The line in a new width, found from the cell where the terminal now shows the edit
/// position (at the end of the line, that cell may be the pending wrap of the row before).
LinePlace Reanchored(const LinePlace& place, int width, platform::CellPosition cursor,
                     std::size_t position, bool at_end);

}  // namespace solfara::console
