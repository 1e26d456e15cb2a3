#include "console/line_editor.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "session/ending.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

using console::Char;
using console::Code;
using console::Console;
using console::EditResult;
using console::EditState;
using Edit = console::EditCode;  // what a key does, for ApplyKey

constexpr Modifiers kCtrl{.ctrl = true};

constexpr failures::Site kSite{0x1000, 0x0100};

// A line typed at the keyboard and read with ReadLine at row 1, column 1.
class LineEditorTest : public ::testing::Test {
 protected:
  explicit LineEditorTest(int width = 80, int height = 25) : m_(width, height) {
    m_.screen.cursor = {1, 1};
  }

  std::string Read(std::string_view prompt = "") {
    m_.keyboard.Type({K(KeyCode::kEnter)});
    return console().ReadLine(prompt, kSite);
  }

  TestMachine m_;
  // The session is made when first used, once the machine is set up.
  Console& console() { return m_.Session().console; }
};

// One key a burst, so that no two keys arrive together.
void TypeKeys(FakeKeyboard& keyboard, const std::vector<Key>& keys) {
  for (const Key& key : keys) keyboard.Type({key});
}

std::vector<Key> Text(std::string_view text) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back(Ch(c));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Key> operator+(std::vector<Key> a, KeyCode code) {
  a.push_back(K(code));
  return a;
}
std::vector<Key> operator+(std::vector<Key> a, Key key) {
  a.push_back(key);
  return a;
}

// What each editing key makes of the line is a case of its own (tests/cases/keys_*), typed
// at a terminal too; the bell, which a case cannot hear, is counted here.
TEST_F(LineEditorTest, KeysThatRingAndKeysThatDoNothing) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string line;
    int bells;
  };
  const Case kCases[] = {
      {"Ctrl+J is ignored", Text("a") + Ctl(10) + Text("b"), "ab", 0},
      {"each key that rings rings once and changes nothing",
       Text("a") + KeyCode::kUp + KeyCode::kDown + K(KeyCode::kHome, kCtrl) +
           K(KeyCode::kPgDn, kCtrl) + Ctl(7) + Ctl(12) + Ctl(0x1E) + Ctl(0x1F) + Ctl(0) +
           Ch('x', kAlt) + K(KeyCode::kF1, kShift) + Text("b"),
       "ab", 11},
      {"keys that do nothing ring nothing",
       Text("a") + KeyCode::kPgUp + KeyCode::kPgDn + KeyCode::kF1 + KeyCode::kF12 +
           K(KeyCode::kTab, kShift) + Ch('1', kAlt) + Text("b"),
       "ab", 0},
      {"a character outside the code page rings", Text("a") + KeyCode::kUntypable + Text("b"), "ab",
       1},
  };
  for (const Case& c : kCases) {
    TestMachine m;
    Console& console = m.Session().console;
    TypeKeys(m.keyboard, c.keys);
    m.keyboard.Type({K(KeyCode::kEnter)});
    EXPECT_EQ(console.ReadLine("", kSite), c.line) << c.what;
    EXPECT_EQ(m.screen.Text(1), c.line.substr(0, c.line.find_last_not_of(' ') + 1)) << c.what;
    EXPECT_EQ(m.screen.bells, c.bells) << c.what;
  }
}

// ---- The keys on the editing state alone ---------------------------------------

TEST(ApplyKeyTest, EveryEditingKeyOnThePlainState) {
  struct Case {
    const char* what;
    EditState before;
    console::EditKey key;
    EditState after;
    EditResult result;  // changed, first changed, old length, refused
  };
  const Case kCases[] = {
      {"a character overwrites",
       {"abc", 1, false},
       Char('X'),
       {"aXc", 2, false},
       {true, 1, 3, false}},
      {"a character inserts", {"abc", 1, true}, Char('X'), {"aXbc", 2, true}, {true, 1, 3, false}},
      {"at the end it appends",
       {"ab", 2, false},
       Char('c'),
       {"abc", 3, false},
       {true, 2, 2, false}},
      {"Backspace",
       {"abc", 2, false},
       Code(Edit::kBackspace),
       {"ac", 1, false},
       {true, 1, 3, false}},
      {"Backspace at 0 deletes the first",
       {"abc", 0, false},
       Code(Edit::kBackspace),
       {"bc", 0, false},
       {true, 0, 3, false}},
      {"Backspace keeps insert",
       {"abc", 2, true},
       Code(Edit::kBackspace),
       {"ac", 1, true},
       {true, 1, 3, false}},
      {"Del", {"abc", 1, false}, Code(Edit::kDelete), {"ac", 1, false}, {true, 1, 3, false}},
      {"Del at the end", {"abc", 3, false}, Code(Edit::kDelete), {"abc", 3, false}, {}},
      {"Left ends insert", {"abc", 2, true}, Code(Edit::kLeft), {"abc", 1, false}, {}},
      {"Left at 0", {"abc", 0, false}, Code(Edit::kLeft), {"abc", 0, false}, {}},
      {"Right", {"abc", 1, false}, Code(Edit::kRight), {"abc", 2, false}, {}},
      {"Right at the end enters a blank",
       {"abc", 3, false},
       Code(Edit::kRight),
       {"abc ", 4, false},
       {true, 3, 3, false}},
      {"Home", {"abc", 2, true}, Code(Edit::kHome), {"abc", 0, false}, {}},
      {"End", {"abc", 0, false}, Code(Edit::kEnd), {"abc", 3, false}, {}},
      {"Ctrl+Left over blanks to the word's start",
       {"one  two", 6, false},
       Code(Edit::kWordLeft),
       {"one  two", 5, false},
       {}},
      {"Ctrl+Left from a word's start",
       {"one  two", 5, false},
       Code(Edit::kWordLeft),
       {"one  two", 0, false},
       {}},
      {"Ctrl+Right to the next word",
       {"one, two", 1, false},
       Code(Edit::kWordRight),
       {"one, two", 5, false},
       {}},
      {"Ctrl+Right to the end", {"one", 1, false}, Code(Edit::kWordRight), {"one", 3, false}, {}},
      {"Ctrl+End",
       {"abcdef", 2, true},
       Code(Edit::kDeleteToEnd),
       {"ab", 2, false},
       {true, 2, 6, false}},
      {"Esc", {"abcdef", 4, true}, Code(Edit::kEraseLine), {"", 0, false}, {true, 0, 6, false}},
      {"Esc on an empty line", {"", 0, false}, Code(Edit::kEraseLine), {"", 0, false}, {}},
      {"Ins", {"abc", 1, false}, Code(Edit::kInsert), {"abc", 1, true}, {}},
      {"Tab to the next multiple of 8",
       {"abc", 3, false},
       Code(Edit::kTab),
       {"abc     ", 8, false},
       {true, 3, 3, false}},
      {"Tab on a multiple of 8 is 8 blanks",
       {"", 0, false},
       Code(Edit::kTab),
       {std::string(8, ' '), 8, false},
       {true, 0, 0, false}},
      {"Ctrl+J ends insert and is ignored",
       {"abc", 1, true},
       Code(Edit::kLineFeed),
       {"abc", 1, false},
       {}},
      {"a key that does nothing keeps insert",
       {"abc", 1, true},
       Code(Edit::kIgnored),
       {"abc", 1, true},
       {}},
      {"a bell key changes nothing and keeps insert",
       {"abc", 1, true},
       Code(Edit::kRefused),
       {"abc", 1, true},
       {false, 0, 3, true}},
      {"Enter is the caller's", {"abc", 1, true}, Code(Edit::kEnter), {"abc", 1, false}, {}},
      {"a full line refuses one more",
       {std::string(255, 'a'), 255, false},
       Char('b'),
       {std::string(255, 'a'), 255, false},
       {false, 0, 255, true}},
  };
  for (const Case& c : kCases) {
    EditState s = c.before;
    const EditResult r = console::ApplyKey(s, c.key);
    EXPECT_EQ(s.line, c.after.line) << c.what;
    EXPECT_EQ(s.position, c.after.position) << c.what;
    EXPECT_EQ(s.insert, c.after.insert) << c.what;
    EXPECT_EQ(r.changed, c.result.changed) << c.what;
    EXPECT_EQ(r.refused, c.result.refused) << c.what;
    if (r.changed) {
      EXPECT_EQ(r.first_changed, c.result.first_changed) << c.what;
      EXPECT_EQ(r.old_length, c.result.old_length) << c.what;
    }
  }
}

TEST_F(LineEditorTest, TheLineNeverPasses255Characters) {
  TypeKeys(m_.keyboard, Text(std::string(255, 'a')) + Text("b"));
  const std::string line = Read();
  EXPECT_EQ(line, std::string(255, 'a'));
  EXPECT_EQ(m_.screen.bells, 1);
}

TEST_F(LineEditorTest, AGroupThatWouldPass255IsRefusedWhole) {
  TypeKeys(m_.keyboard, Text(std::string(250, 'a')));
  m_.keyboard.Paste("0123456789");  // arrives together: 260 would be too long
  m_.keyboard.Paste("xyz");         // 253 is fine
  EXPECT_EQ(Read(), std::string(250, 'a') + "xyz");
  EXPECT_EQ(m_.screen.bells, 1);
}

TEST_F(LineEditorTest, InsertingIntoAFullLineIsRefused) {
  TypeKeys(m_.keyboard, Text(std::string(255, 'a')) + KeyCode::kHome + KeyCode::kIns + Text("x") +
                            KeyCode::kTab);
  EXPECT_EQ(Read(), std::string(255, 'a'));
  EXPECT_EQ(m_.screen.bells, 2);
}

TEST_F(LineEditorTest, AGroupIsAtMostSixteenCharacters) {
  TypeKeys(m_.keyboard, Text(std::string(240, 'a')));
  m_.keyboard.Paste(std::string(20, 'b'));  // 16 refused whole, then 4 taken
  EXPECT_EQ(Read(), std::string(240, 'a') + "bbbb");
  EXPECT_EQ(m_.screen.bells, 1);
}

TEST_F(LineEditorTest, AnEditingKeyInAPasteEndsTheGroup) {
  m_.keyboard.Type({Ch('a'), Ch('b'), K(KeyCode::kHome), Ch('X')});
  EXPECT_EQ(Read(), "Xb");
}

TEST(LineEditorWrapTest, ALineWrapsAtColumnWAndScrollsTheWindow) {
  TestMachine m(80, 25);
  Console& console = m.Session().console;
  m.screen.Fill('#');
  m.screen.cursor = {24, 71};
  TypeKeys(m.keyboard, Text("0123456789ABCDE") + KeyCode::kHome + KeyCode::kIns + Text("x"));
  m.keyboard.Type({K(KeyCode::kEnter)});
  EXPECT_EQ(console.ReadLine("", kSite), "x0123456789ABCDE");
  // The line began on row 24 at column 71; its wrap scrolled the window one row.
  EXPECT_EQ(m.screen.Row(23).substr(70), "x012345678");
  EXPECT_EQ(m.screen.Row(24).substr(0, 10), "9ABCDE    ");
  EXPECT_EQ(m.screen.Row(25), std::string(80, '#'));
  // Enter left the position after the x on row 23, so the line end needed no scroll.
  EXPECT_EQ(m.screen.scrolls, 1);
  EXPECT_EQ(m.screen.cursor, (CellPosition{24, 1}));
}

// Shown, the key line follows the window: on the new last row after a height change, in
// the new number of fields after a width change.
TEST(LineEditorWrapTest, TheKeyLineFollowsAResize) {
  struct Case {
    int width;
    int height;
    std::size_t length;  // of the key line, trailing blanks removed
  } const kCases[] = {{80, 30, 74U}, {80, 20, 74U}, {40, 25, 33U}};
  for (const Case& c : kCases) {
    TestMachine m(80, 25);
    Console& console = m.Session().console;
    console.ClearScreen();
    TypeKeys(m.keyboard, Text("a") + platform::ControlKey(0x14));
    m.keyboard.Change([&] { m.screen.Resize(c.width, c.height); });
    m.keyboard.Type({Ch('b')});
    m.keyboard.Type({K(KeyCode::kEnter)});
    EXPECT_EQ(console.ReadLine("", kSite), "ab");
    EXPECT_EQ(m.screen.Row(c.height).substr(0, 10), "1       2 ") << c.width << "x" << c.height;
    EXPECT_EQ(m.screen.Text(c.height).size(), c.length) << c.width << "x" << c.height;
  }
}

TEST_F(LineEditorTest, BreakMovesToTheEndOfTheLineAndEnds) {
  TypeKeys(m_.keyboard, Text("abc") + KeyCode::kHome + KeyCode::kBreak);
  m_.keyboard.Type({Ch('k')});
  EXPECT_THROW(console().ReadLine("", kSite), MachineExit);
  EXPECT_EQ(m_.screen.Text(1), "abc*Break*");
  EXPECT_EQ(m_.screen.Text(2), "Hit any key to return to system");
  EXPECT_TRUE(m_.keyboard.Empty());
  EXPECT_FALSE(m_.keyboard.raw);
}

// ---- Reading from redirected standard input ------------------------------------

class RedirectedInputTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& input, bool item = false) {
    m_.RedirectInput(input);
    m_.screen.cursor = {1, 1};
    std::string line = item ? console().ReadItem("Q", kSite) : console().ReadLine("", kSite);
    console().Flush();  // what is collected for standard output goes out
    return line;
  }
  TestMachine m_;
  // The session is made when first used, once the machine is set up.
  Console& console() { return m_.Session().console; }
};

TEST_F(RedirectedInputTest, OnlyInputRedirectedShowsTheLineOnTheScreen) {
  EXPECT_EQ(Read("hello\r"), "hello");
  EXPECT_EQ(m_.screen.Text(1), "hello");
  EXPECT_EQ(m_.handles.output, "");
}

TEST_F(RedirectedInputTest, BothRedirectedShowsNothingAndWritesTheLine) {
  m_.RedirectOutput();
  EXPECT_EQ(Read("he\x08llo\r"), "hllo");
  EXPECT_EQ(m_.screen.Text(1), "");
  EXPECT_EQ(m_.handles.output, "hllo\r\n");
}

TEST(KeyboardWithRedirectedOutputTest, TypingOnTheScreenOnlyAndTheLineToTheOutput) {
  TestMachine m;
  m.RedirectOutput();
  Console& console = m.Session().console;
  m.screen.cursor = {3, 1};
  TypeKeys(m.keyboard, Text("abX") + KeyCode::kBackspace + Text("c"));
  m.keyboard.Type({K(KeyCode::kEnter)});
  EXPECT_EQ(console.ReadLine("> ", kSite), "abc");
  console.Flush();
  EXPECT_EQ(m.handles.output, "> abc\r\n");
  EXPECT_EQ(m.screen.Text(3), "abc");
  EXPECT_EQ(m.screen.cursor, (CellPosition{4, 1}));  // a line end on the screen as well
}

TEST_F(RedirectedInputTest, AMalformedItemIsAskedAgainAfterRedoFromStart) {
  EXPECT_EQ(Read("a,b\r \"x, y\" \r", true), "x, y");
  EXPECT_EQ(m_.screen.Text(1), "Q? a,b");
  EXPECT_EQ(m_.screen.Text(2), "");
  EXPECT_EQ(m_.screen.Text(3), "Redo from start");
  EXPECT_EQ(m_.screen.Text(4), "Q?  \"x, y\"");
  EXPECT_EQ(m_.screen.cursor, (CellPosition{5, 1}));
}

TEST_F(RedirectedInputTest, NoStringSpaceForTheItemAsksAgain) {
  m_.host.texts_refused = 1;  // the first item finds no storage
  EXPECT_EQ(Read("first\rsecond\r", true), "second");
  EXPECT_EQ(m_.screen.Text(1), "Q? first");
  EXPECT_EQ(m_.screen.Text(2), "");
  EXPECT_EQ(m_.screen.Text(3), "Out of string space");
  EXPECT_EQ(m_.screen.Text(4), "Redo from start");
  EXPECT_EQ(m_.screen.Text(5), "Q? second");
}

}  // namespace
}  // namespace solfara::testing
