/*
 * Turns edits and screen changes into a cell and the text to draw from it, drawing nothing itself.
 * Follow picks the kind of refit; Reanchor or Restart then moves the line's place before Redraw
 * computes cells from it.
 */
#include "console/drawn_line.h"

namespace solfara::console {

void DrawnLine::Begin(bool prompt_on_row, int continues) {
  if (prompt_on_row) {
    prompt_ = shown_;
  } else {
    prompt_.clear();
  }
  continues_ = continues;
}

Refit DrawnLine::Follow(bool resized, bool new_width, int continues) {
  const bool continued = continues != continues_;
  // Stored before the choice, so one continue causes one restart; it outranks a resize seen at the
  // same time.
  continues_ = continues;
  if (continued || (resized && new_width)) return Refit::kRestart;
  return resized ? Refit::kReanchor : Refit::kNone;
}

platform::CellPosition DrawnLine::CellAt(const EditState& s, std::size_t index) const {
  return CellOf(place_, index, index == s.line.size());
}

LineDrawing DrawnLine::Redraw(const EditState& s, std::size_t from, std::size_t old_length) const {
  // Drawing from an index just past a full row starts in that row's pending wrap.
  LineDrawing drawing{CellOf(place_, from, true), s.line.substr(from)};
  // A line cut from 5 characters to 3 gets 2 blanks, which cover its old tail.
  if (old_length > s.line.size()) drawing.text.append(old_length - s.line.size(), ' ');
  return drawing;
}

LineDrawing DrawnLine::Reanchor(const EditState& s, int width, platform::CellPosition cursor) {
  place_ = Reanchored(place_, width, cursor, s.position, s.position == s.line.size());
  return Redraw(s, 0, s.line.size());
}

LineDrawing DrawnLine::Restart(const EditState& s, platform::CellPosition start, int width) {
  Place(start, width);
  return Redraw(s, 0, s.line.size());
}

}  // namespace solfara::console
