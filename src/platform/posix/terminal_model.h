// The terminal's cursor and whether the terminal is the program's, as a value: what happens
// to the terminal goes in (a draw at a cell, a scroll, a print, a resize, the answer to the
// cursor question or none, a continue, a hand-over), and out come the bytes that it needs:
// cursor moves (CUP, or line feeds and steps), the scroll region (DECSTBM), auto-wrap (DECAWM),
// and the cursor saved and restored around them (DECSC, DECRC). No system call is made here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace solfara::platform {

/// A few control sequences held in place: what gives the terminal back must be had when no
/// memory is left, at a report of memory running out or in a signal's handler.
class FixedSequences {
 public:
  /// Appends the bytes; what does not fit is cut, which the model's sequences never are.
  void Add(std::string_view bytes);
  std::string_view View() const { return {bytes_, size_}; }
  bool empty() const { return size_ == 0; }

 private:
  char bytes_[64] = {};
  std::size_t size_ = 0;
};

class TerminalModel {
 public:
  /// The window changed and has this size now (both at least 1): the scroll region is set
  /// again before the next draw, and a cursor position known before is asked again.
  void Resize(int width, int rows);
  /// The screen's rows, at least 2, as the console counts them.
  int Height() const;

  /// Whether the scroll region and auto-wrap are the program's.
  bool Owned() const { return owned_; }
  /// Where the cursor stands, when that is known without asking the terminal.
  std::optional<CellPosition> KnownCursor() const;
  /// The terminal answered the cursor question: the position, kept on the screen, is known,
  /// and drawing counts from known positions again.
  CellPosition Answer(CellPosition at);
  /// The position cannot be had: the scroll region and auto-wrap go back to the terminal's
  /// own, and drawing goes on from wherever the cursor stands, which is row 1, column 1.
  std::string CountFromHere();

  /// Whether the cell can be drawn on: on the window's rows, or on the console's rows when
  /// drawing counts from the cursor.
  bool Drawable(CellPosition at) const;
  /// How many of so many glyphs fit from the cell to the end of its row.
  std::size_t Fit(CellPosition at, std::size_t count) const;
  /// What takes the terminal and moves to the cell, before count glyphs are drawn there.
  std::string Draw(CellPosition at, std::size_t count);
  /// What blanks a whole row.
  std::string Blank(int row);
  /// What scrolls rows 1 to H - 1 up by one.
  std::string ScrollWindow();
  /// What scrolls every row up by one.
  std::string ScrollScreen();
  /// What moves the visible cursor.
  std::string MoveCursor(CellPosition to);
  /// Bytes were printed where the cursor stood: the terminal moved its cursor itself.
  void Print() { cursor_.reset(); }

  /// What gives the terminal back as it was found (no scroll region, auto-wrap on, the cursor
  /// shown) with the cursor where it stands: written at a hand-over, and held by the handlers
  /// of the signals that end or stop the program.
  FixedSequences GiveBack() const;
  /// What takes the terminal again after a stop, where the shell left its cursor.
  FixedSequences TakeAgain() const;
  /// The terminal is another program's, or was while the program was stopped: whether it is
  /// the program's, where its cursor is and whether drawing counts from it are forgotten.
  void Forget();
  /// The terminal was taken again after a stop: its scroll region and auto-wrap are as the
  /// model had them, but where the shell left its cursor is forgotten.
  void ForgetCursor();

 private:
  std::string Own();
  std::string LoseOwnership();
  std::string Move(CellPosition to);
  void KeepingCursor(std::string_view sequence, FixedSequences& out) const;

  int width_ = 80;
  int rows_ = 25;       // the window's own rows, which may be only 1
  bool owned_ = false;  // scroll region and auto-wrap are ours
  // The window changed since the scroll region was set, or since drawing began to count from
  // the cursor.
  bool resized_ = false;
  // Where the terminal's cursor is. Relative: the position could not be had, so it counts
  // from wherever the cursor stood, which only ever moves relative to it, and the terminal
  // wraps and scrolls in its own way.
  std::optional<CellPosition> cursor_;
  bool relative_ = false;
};

}  // namespace solfara::platform
