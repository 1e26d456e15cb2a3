// Lines read at a question: typed at the keyboard, each key applied as it comes and the
// characters that arrive together taken as one group, or read from redirected standard input;
// the line drawn as it changes, and ended by Enter, a break or the end of the input.
#include "console/line_reader.h"

#include <gtest/gtest.h>

#include "console/output.h"
#include "session/ending.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

using console::LineReader;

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
    return reader().ReadLine(prompt, kSite);
  }

  TestMachine m_;
  // The session is made when first used, once the machine is set up.
  LineReader& reader() { return m_.Session().reader; }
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
    LineReader& reader = m.Session().reader;
    TypeKeys(m.keyboard, c.keys);
    m.keyboard.Type({K(KeyCode::kEnter)});
    EXPECT_EQ(reader.ReadLine("", kSite), c.line) << c.what;
    EXPECT_EQ(m.screen.Text(1), c.line.substr(0, c.line.find_last_not_of(' ') + 1)) << c.what;
    EXPECT_EQ(m.screen.bells, c.bells) << c.what;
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
  LineReader& reader = m.Session().reader;
  m.screen.Fill('#');
  m.screen.cursor = {24, 71};
  TypeKeys(m.keyboard, Text("0123456789ABCDE") + KeyCode::kHome + KeyCode::kIns + Text("x"));
  m.keyboard.Type({K(KeyCode::kEnter)});
  EXPECT_EQ(reader.ReadLine("", kSite), "x0123456789ABCDE");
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
    LineReader& reader = m.Session().reader;
    EXPECT_FALSE(m.Session().output.ClearScreen());
    TypeKeys(m.keyboard, Text("a") + platform::ControlKey(0x14));
    m.keyboard.Change([&] { m.screen.Resize(c.width, c.height); });
    m.keyboard.Type({Ch('b')});
    m.keyboard.Type({K(KeyCode::kEnter)});
    EXPECT_EQ(reader.ReadLine("", kSite), "ab");
    EXPECT_EQ(m.screen.Row(c.height).substr(0, 10), "1       2 ") << c.width << "x" << c.height;
    EXPECT_EQ(m.screen.Text(c.height).size(), c.length) << c.width << "x" << c.height;
  }
}

TEST_F(LineEditorTest, BreakMovesToTheEndOfTheLineAndEnds) {
  TypeKeys(m_.keyboard, Text("abc") + KeyCode::kHome + KeyCode::kBreak);
  m_.keyboard.Type({Ch('k')});
  EXPECT_THROW(reader().ReadLine("", kSite), MachineExit);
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
    std::string line = item ? reader().ReadItem("Q", kSite) : reader().ReadLine("", kSite);
    EXPECT_FALSE(m_.Session().output.Flush());  // what is collected for standard output goes out
    return line;
  }
  TestMachine m_;
  // The session is made when first used, once the machine is set up.
  LineReader& reader() { return m_.Session().reader; }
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
  LineReader& reader = m.Session().reader;
  m.screen.cursor = {3, 1};
  TypeKeys(m.keyboard, Text("abX") + KeyCode::kBackspace + Text("c"));
  m.keyboard.Type({K(KeyCode::kEnter)});
  EXPECT_EQ(reader.ReadLine("> ", kSite), "abc");
  EXPECT_FALSE(m.Session().output.Flush());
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
  m_.memory.texts_refused = 1;  // the first item finds no storage
  EXPECT_EQ(Read("first\rsecond\r", true), "second");
  EXPECT_EQ(m_.screen.Text(1), "Q? first");
  EXPECT_EQ(m_.screen.Text(2), "");
  EXPECT_EQ(m_.screen.Text(3), "Out of string space");
  EXPECT_EQ(m_.screen.Text(4), "Redo from start");
  EXPECT_EQ(m_.screen.Text(5), "Q? second");
}

TEST(TinyWindowTest, ALineLongerThanTheWindowShowsItsLastRowsAndNothingOutside) {
  TestMachine m(40, 4);
  LineReader& reader = m.Session().reader;
  EXPECT_FALSE(m.Session().output.ClearScreen());
  std::vector<Key> keys;
  for (int i = 0; i < 150; ++i) keys.push_back(Ch(static_cast<char>('a' + i % 26)));
  keys.push_back(K(KeyCode::kHome));
  keys.push_back(Ch('X'));
  keys.push_back(K(KeyCode::kEnter));
  for (const Key& key : keys) m.keyboard.Type({key});
  const std::string line = reader.ReadLine("", kSite);
  EXPECT_EQ(line.substr(0, 2), "Xb");
  EXPECT_EQ(m.screen.outside, 0);
  // The last 30 characters on the last window row; the first ones long scrolled away.
  EXPECT_EQ(m.screen.Text(3).substr(0, 10), line.substr(120, 10));
  // Enter at an edit position scrolled away above the window: the position is kept inside.
  EXPECT_EQ(m.screen.cursor, (CellPosition{2, 1}));
}

}  // namespace
}  // namespace solfara::testing
