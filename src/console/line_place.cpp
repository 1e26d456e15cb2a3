/*
 * Counts the line's cells as one run from column 1 of its start row, so dividing by the width
 * gives rows and the remainder gives columns.
 */
#include "console/line_place.h"

#include <algorithm>

namespace solfara::console {

platform::CellPosition CellOf(const LinePlace& place, std::size_t index, bool wrapped) {
  const int offset = place.column - 1 + static_cast<int>(index);
  // At column 1 and width 80, index 80 lands on column 81 of the start row when wrapped, otherwise
  // on column 1 of the next row.
  if (wrapped && offset > 0 && offset % place.width == 0) {
    return {place.row + offset / place.width - 1, place.width + 1};
  }
  return {place.row + offset / place.width, offset % place.width + 1};
}

LinePlace Scrolled(LinePlace place, int rows) {
  place.row -= rows;
  return place;
}

LinePlace Reanchored(const LinePlace& place, int width, platform::CellPosition cursor,
                     std::size_t position, bool at_end) {
  LinePlace moved{0, std::min(place.column, width), width};
  const int offset = moved.column - 1 + static_cast<int>(position);
  const bool pending = at_end && offset > 0 && offset % width == 0;
  // A pending wrap shows the cursor one row above the quotient's: offset 80, width 80 and cursor
  // row 5 give 5 - 1 + 1 = 5.
  moved.row = cursor.row - offset / width + (pending ? 1 : 0);
  return moved;
}

}  // namespace solfara::console
