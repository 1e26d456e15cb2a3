// The terminal's cursor and ownership as a value: the bytes for each thing that happens, in
// the order it happens, and what is known afterwards.
#include "platform/posix/terminal_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace solfara::platform {
namespace {

enum class Kind {
  kResize,
  kDraw,
  kBlank,
  kScrollWindow,
  kScrollScreen,
  kMove,
  kPrint,
  kAnswer,
  kNoAnswer,
  kForget,
  kGiveBack,
  kTakeAgain,
  kKnown,
};

// One thing that happens to the terminal, and the bytes it needs.
struct Event {
  Kind kind;
  CellPosition at{};                  // the cell; for a resize, rows and columns
  std::size_t count{};                // glyphs drawn
  std::string bytes;                  // what the model gives for it
  CellPosition kept{};                // for an answer: the position the model keeps
  std::optional<CellPosition> known;  // for a look: the cursor known without asking
};

Event Resize(int width, int rows) {
  return {Kind::kResize, {rows, width}, 0, "", {}, {}};
}
Event Draw(CellPosition at, std::size_t count, std::string bytes) {
  return {Kind::kDraw, at, count, std::move(bytes), {}, {}};
}
Event Blank(int row, std::string bytes) {
  return {Kind::kBlank, {row, 1}, 0, std::move(bytes), {}, {}};
}
Event ScrollWindow(std::string bytes) {
  return {Kind::kScrollWindow, {}, 0, std::move(bytes), {}, {}};
}
Event ScrollScreen(std::string bytes) {
  return {Kind::kScrollScreen, {}, 0, std::move(bytes), {}, {}};
}
Event Move(CellPosition to, std::string bytes) {
  return {Kind::kMove, to, 0, std::move(bytes), {}, {}};
}
Event Print() {
  return {Kind::kPrint, {}, 0, "", {}, {}};
}
Event Answer(CellPosition at, CellPosition kept) {
  return {Kind::kAnswer, at, 0, "", kept, {}};
}
Event NoAnswer(std::string bytes) {
  return {Kind::kNoAnswer, {}, 0, std::move(bytes), {}, {}};
}
Event Forget() {
  return {Kind::kForget, {}, 0, "", {}, {}};
}
Event GiveBack(std::string bytes) {
  return {Kind::kGiveBack, {}, 0, std::move(bytes), {}, {}};
}
Event TakeAgain(std::string bytes) {
  return {Kind::kTakeAgain, {}, 0, std::move(bytes), {}, {}};
}
Event Known(std::optional<CellPosition> cursor) {
  return {Kind::kKnown, {}, 0, "", {}, cursor};
}

// The bytes the model gives for the event; an answer must be kept where the event says.
std::string Happen(TerminalModel& model, const Event& e) {
  switch (e.kind) {
    case Kind::kResize:
      model.Resize(e.at.column, e.at.row);
      return "";
    case Kind::kDraw:
      return model.Draw(e.at, e.count);
    case Kind::kBlank:
      return model.Blank(e.at.row);
    case Kind::kScrollWindow:
      return model.ScrollWindow();
    case Kind::kScrollScreen:
      return model.ScrollScreen();
    case Kind::kMove:
      return model.MoveCursor(e.at);
    case Kind::kPrint:
      model.Print();
      return "";
    case Kind::kAnswer:
      EXPECT_EQ(model.Answer(e.at), e.kept);
      return "";
    case Kind::kNoAnswer:
      return model.CountFromHere();
    case Kind::kForget:
      model.Forget();
      return "";
    case Kind::kGiveBack:
      return std::string(model.GiveBack().View());
    case Kind::kTakeAgain:
      return std::string(model.TakeAgain().View());
    case Kind::kKnown:
      EXPECT_EQ(model.KnownCursor(), e.known);
      return "";
  }
  return "";
}

// DECSC and DECRC: ESC 7 and ESC 8 (an octal escape takes three digits at most).
const std::string kSave = "\0337";
const std::string kRestore = "\0338";
constexpr const char* kWrapOff = "\x1b[?7l";
constexpr const char* kWrapOn = "\x1b[?7h";
constexpr const char* kErase = "\x1b[2K";

struct Case {
  const char* what;
  std::vector<Event> events;
  bool owned;                          // afterwards
  std::optional<CellPosition> cursor;  // known afterwards, without asking
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"the first draw takes the terminal: scroll region, auto-wrap off, the cell",
       {Resize(80, 24), Draw({5, 3}, 4, std::string("\x1b[1;23r") + kWrapOff + "\x1b[5;3H"),
        Draw({5, 7}, 2, "")},
       true,
       CellPosition{5, 9}},
      {"text up to the last column leaves the cursor there, auto-wrap being off",
       {Resize(80, 24), Draw({1, 78}, 3, std::string("\x1b[1;23r") + kWrapOff + "\x1b[1;78H"),
        Draw({1, 80}, 1, "")},
       true,
       CellPosition{1, 80}},
      {"a resize sets the scroll region again, for the new last row",
       {Resize(80, 24), Draw({2, 1}, 1, std::string("\x1b[1;23r") + kWrapOff + "\x1b[2;1H"),
        Resize(100, 30), Blank(30, std::string("\x1b[1;29r") + kWrapOff + "\x1b[30;1H" + kErase)},
       true,
       CellPosition{30, 1}},
      {"after a resize the cursor is no longer known",
       {Resize(80, 24), Draw({2, 1}, 1, std::string("\x1b[1;23r") + kWrapOff + "\x1b[2;1H"),
        Resize(80, 30)},
       true,
       std::nullopt},
      {"a continue: taken again as it was, then forgotten and taken afresh at the next draw",
       {Resize(80, 24), Draw({3, 1}, 1, std::string("\x1b[1;23r") + kWrapOff + "\x1b[3;1H"),
        TakeAgain(kSave + "\x1b[1;23r" + kRestore + kWrapOff), Forget(), Known(std::nullopt),
        TakeAgain(""), GiveBack(""),
        Draw({3, 1}, 1, std::string("\x1b[1;23r") + kWrapOff + "\x1b[3;1H")},
       true,
       CellPosition{3, 2}},
      {"a hand-over gives back with the cursor set where it stands, and shows it",
       {Resize(80, 24), Draw({7, 10}, 2, std::string("\x1b[1;23r") + kWrapOff + "\x1b[7;10H"),
        GiveBack(std::string("\x1b[r\x1b[7;12H") + kWrapOn + "\x1b[?25h"), Forget(), GiveBack("")},
       false,
       std::nullopt},
      {"a hand-over after a print saves and restores the cursor it does not know",
       {Resize(80, 24), Draw({7, 10}, 2, std::string("\x1b[1;23r") + kWrapOff + "\x1b[7;10H"),
        Print(), GiveBack(kSave + "\x1b[r" + kRestore + kWrapOn + "\x1b[?25h")},
       true,
       std::nullopt},
      {"a terminal never drawn on has nothing to give back or take again",
       {Resize(80, 24), GiveBack(""), TakeAgain(""), Print(), Forget()},
       false,
       std::nullopt},
      {"a draw after a print addresses the cell again",
       {Resize(80, 24), Draw({4, 1}, 5, std::string("\x1b[1;23r") + kWrapOff + "\x1b[4;1H"),
        Print(), Draw({4, 6}, 1, "\x1b[4;6H")},
       true,
       CellPosition{4, 7}},
      {"a terminal that never answered: line feeds and steps from its cursor, no cell address",
       {Resize(80, 5), NoAnswer(""), Draw({3, 5}, 2, "\r\n\n\x1b[4C"), Draw({1, 1}, 1, "\x1b[2A\r"),
        Blank(2, std::string("\r\n") + kErase), ScrollWindow("\r\n\n\n"), ScrollScreen("\n"),
        Move({9, 99}, "\r\n\x1b[79C")},
       false,
       CellPosition{5, 80}},
      {"no answer after a draw: the scroll region and auto-wrap go back first",
       {Resize(80, 24), Draw({2, 2}, 1, std::string("\x1b[1;23r") + kWrapOff + "\x1b[2;2H"),
        NoAnswer(kSave + "\x1b[r" + kRestore + kWrapOn), GiveBack(""),
        Draw({2, 2}, 1, "\r\n\x1b[1C")},
       false,
       CellPosition{2, 3}},
      {"a resize while counting from the cursor: it is asked again, and the answer kept inside",
       {Resize(80, 24), NoAnswer(""), Known(CellPosition{1, 1}), Resize(80, 30),
        Known(std::nullopt), Answer({40, 90}, {30, 80}),
        Draw({30, 80}, 1, std::string("\x1b[1;29r") + kWrapOff + "\x1b[30;80H")},
       true,
       CellPosition{30, 80}},
      {"an answer is known, but asked again until the terminal is taken",
       {Resize(80, 24), Answer({0, 0}, {1, 1})},
       false,
       std::nullopt},
      {"a one-row window: no scroll region, no cell below its row addressed",
       {Resize(80, 1), Draw({1, 1}, 3, std::string(kWrapOff) + "\x1b[1;1H"),
        ScrollWindow(std::string("\x1b[1;1H") + kErase), Move({2, 5}, "\x1b[1;5H"),
        ScrollScreen("\x1b[r\x1b[1;1H\n"), TakeAgain(kSave + kRestore + kWrapOff)},
       true,
       std::nullopt},
      {"a one-row window counted from the cursor reaches the console's second row",
       {Resize(80, 1), NoAnswer(""), Blank(2, std::string("\r\n") + kErase),
        ScrollWindow("\x1b[1A\r\n")},
       false,
       CellPosition{1, 1}},
      {"a two-row window scrolls its one window row by blanking it",
       {Resize(80, 2), Draw({2, 1}, 8, std::string(kWrapOff) + "\x1b[2;1H"),
        ScrollWindow(std::string("\x1b[1;1H") + kErase)},
       true,
       CellPosition{1, 1}},
      {"a three-row window: a one-row scroll region, and the screen scrolled without it",
       {Resize(80, 3), Draw({1, 1}, 1, std::string("\x1b[1;2r") + kWrapOff + "\x1b[1;1H"),
        ScrollWindow("\x1b[2;1H\n"), ScrollScreen("\x1b[r\x1b[3;1H\n\x1b[1;2r")},
       true,
       std::nullopt},
  };
  return cases;
}

TEST(TerminalModelTest, BytesForEachEventInTurn) {
  for (const Case& c : Cases()) {
    TerminalModel model;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(Happen(model, c.events[i]), c.events[i].bytes) << c.what << ", event " << i;
    }
    EXPECT_EQ(model.Owned(), c.owned) << c.what;
    EXPECT_EQ(model.KnownCursor(), c.cursor) << c.what;
  }
}

TEST(TerminalModelTest, OnlyCellsOnTheWindowAreDrawn) {
  const struct {
    int rows;
    bool relative;  // the terminal never answered
    CellPosition at;
    bool drawable;
    std::size_t fit;  // of 5 glyphs, on a cell that can be drawn on
  } kCells[] = {
      {24, false, {1, 1}, true, 5},   {24, false, {24, 80}, true, 1},
      {24, false, {25, 1}, false, 0}, {24, false, {1, 81}, false, 0},
      {24, false, {0, 1}, false, 0},  {24, false, {1, 0}, false, 0},
      {24, false, {3, 77}, true, 4},  {1, false, {1, 1}, true, 5},
      {1, false, {2, 1}, false, 0},   {1, true, {2, 1}, true, 5},
      {1, true, {3, 1}, false, 0},    {24, true, {24, 80}, true, 1},
  };
  for (const auto& cell : kCells) {
    TerminalModel model;
    model.Resize(80, cell.rows);
    if (cell.relative) (void)model.CountFromHere();
    const std::string where = std::to_string(cell.rows) + " rows" +
                              (cell.relative ? ", relative, " : ", ") +
                              std::to_string(cell.at.row) + ";" + std::to_string(cell.at.column);
    EXPECT_EQ(model.Drawable(cell.at), cell.drawable) << where;
    if (cell.drawable) {
      EXPECT_EQ(model.Fit(cell.at, 5), cell.fit) << where;
    }
  }
}

TEST(TerminalModelTest, HeightCountsAtLeastTwoRows) {
  for (const auto& [rows, height] :
       {std::pair{1, 2}, std::pair{2, 2}, std::pair{3, 3}, std::pair{50, 50}}) {
    TerminalModel model;
    model.Resize(80, rows);
    EXPECT_EQ(model.Height(), height) << rows;
  }
}

}  // namespace
}  // namespace solfara::platform
