// What each editing key does to the editing state alone: the line, the position, the insert
// flag, and what is to be drawn again or rung.
#include "console/line_editor.h"

#include <gtest/gtest.h>

namespace solfara::testing {
namespace {

using console::Char;
using console::Code;
using console::EditResult;
using console::EditState;
using Edit = console::EditCode;  // what a key does, for ApplyKey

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

}  // namespace
}  // namespace solfara::testing
