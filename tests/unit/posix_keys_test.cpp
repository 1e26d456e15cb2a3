#include "platform/posix_keys.h"

#include <gtest/gtest.h>

#include "key_helpers.h"

namespace solfara::platform {
namespace {

using testing::C;
using testing::Char;
using testing::Ctl;

struct Case {
  const char* what;
  std::string bytes;
  Key key;
  std::size_t consumed;
};

const Case kCases[] = {
    // Plain bytes: a control code is passed on for the console to map.
    {"letter", "a", Char('a'), 1},
    {"byte from 80h on (UTF-8 is taken byte by byte)", "\xc3\xa9", Char(0xC3), 1},
    {"Backspace as DEL", "\x7f", C(KeyCode::kBackspace), 1},
    {"Backspace as Ctrl+H", "\x08", C(KeyCode::kBackspace), 1},
    {"LF (tmux's keypad Enter, Ctrl+J) is Enter", "\n", C(KeyCode::kEnter), 1},
    {"a control code is passed on", "\x0b", Ctl(0x0b), 1},
    {"Enter is passed on", "\r", Ctl(13), 1},
    // xterm and kin.
    {"Up", "\x1b[A", C(KeyCode::kRefused), 3},
    {"Down", "\x1b[B", C(KeyCode::kRefused), 3},
    {"Right", "\x1b[C", C(KeyCode::kRight), 3},
    {"Left", "\x1b[D", C(KeyCode::kLeft), 3},
    {"Home", "\x1b[H", C(KeyCode::kHome), 3},
    {"End", "\x1b[F", C(KeyCode::kEnd), 3},
    {"Ctrl+Right", "\x1b[1;5C", C(KeyCode::kWordRight), 6},
    {"Ctrl+Left", "\x1b[1;5D", C(KeyCode::kWordLeft), 6},
    {"Ctrl+Shift+Left", "\x1b[1;6D", C(KeyCode::kWordLeft), 6},
    {"Shift+Left is Left", "\x1b[1;2D", C(KeyCode::kLeft), 6},
    {"Alt+Left", "\x1b[1;3D", C(KeyCode::kIgnored), 6},
    {"Ctrl+End", "\x1b[1;5F", C(KeyCode::kDeleteToEnd), 6},
    {"Ctrl+Home rings", "\x1b[1;5H", C(KeyCode::kRefused), 6},
    {"Ctrl+Up rings", "\x1b[1;5A", C(KeyCode::kRefused), 6},
    {"Shift+Tab", "\x1b[Z", C(KeyCode::kIgnored), 3},
    {"Ins", "\x1b[2~", C(KeyCode::kInsert), 4},
    {"Del", "\x1b[3~", C(KeyCode::kDelete), 4},
    {"PgUp", "\x1b[5~", C(KeyCode::kIgnored), 4},
    {"PgDn", "\x1b[6~", C(KeyCode::kIgnored), 4},
    {"Ctrl+PgDn rings", "\x1b[6;5~", C(KeyCode::kRefused), 6},
    {"F5", "\x1b[15~", C(KeyCode::kFunction), 5},
    {"F12", "\x1b[24~", C(KeyCode::kFunction), 5},
    {"Shift+F5 rings", "\x1b[15;2~", C(KeyCode::kRefused), 7},
    {"Ctrl+F12 rings", "\x1b[24;5~", C(KeyCode::kRefused), 7},
    {"SS3 F1", "\x1bOP", C(KeyCode::kFunction), 3},
    {"SS3 F4", "\x1bOS", C(KeyCode::kFunction), 3},
    {"SS3 Up (application mode)", "\x1bOA", C(KeyCode::kRefused), 3},
    {"SS3 Left", "\x1bOD", C(KeyCode::kLeft), 3},
    {"SS3 Home", "\x1bOH", C(KeyCode::kHome), 3},
    {"SS3 End", "\x1bOF", C(KeyCode::kEnd), 3},
    {"SS3 with modifier, Alt+F1", "\x1bO3P", C(KeyCode::kRefused), 4},
    // tmux and screen send the vt220 Home and End.
    {"tmux Home", "\x1b[1~", C(KeyCode::kHome), 4},
    {"tmux End", "\x1b[4~", C(KeyCode::kEnd), 4},
    {"rxvt Home", "\x1b[7~", C(KeyCode::kHome), 4},
    {"rxvt End", "\x1b[8~", C(KeyCode::kEnd), 4},
    {"rxvt Ctrl+Left", "\x1bOd", C(KeyCode::kWordLeft), 3},
    {"rxvt Ctrl+Right", "\x1bOc", C(KeyCode::kWordRight), 3},
    // The Linux console.
    {"Linux F1", "\x1b[[A", C(KeyCode::kFunction), 4},
    {"Linux F5", "\x1b[[E", C(KeyCode::kFunction), 4},
    {"Linux Shift+F3", "\x1b[25~", C(KeyCode::kRefused), 5},
    // Alt.
    {"Alt+letter rings", "\x1bx", C(KeyCode::kRefused), 2},
    {"Alt+digit is ignored",
     "\x1b"
     "5",
     C(KeyCode::kIgnored), 2},
    {"Alt+Enter is ignored", "\x1b\r", C(KeyCode::kIgnored), 2},
    {"Alt+Space is ignored", "\x1b ", C(KeyCode::kIgnored), 2},
    {"Alt+. is ignored", "\x1b.", C(KeyCode::kIgnored), 2},
    {"Alt+Backspace is ignored", "\x1b\x7f", C(KeyCode::kIgnored), 2},
    {"Esc, then Esc and a letter: the first is the Esc key",
     "\x1b\x1b"
     "a",
     C(KeyCode::kEraseLine), 1},
    {"xterm Alt+Right is ignored", "\x1b[1;3C", C(KeyCode::kIgnored), 6},
    {"rxvt Alt+Left: Esc before a whole sequence", "\x1b\x1b[D", C(KeyCode::kIgnored), 4},
    {"rxvt Alt+Del is ignored", "\x1b\x1b[3~", C(KeyCode::kIgnored), 5},
    {"rxvt Alt+F3 rings", "\x1b\x1bOR", C(KeyCode::kRefused), 4},
    {"rxvt Alt+Ctrl+Left is a word left", "\x1b\x1bOd", C(KeyCode::kWordLeft), 4},
    {"Shift+F3 rings (no question waits)", "\x1b[1;2R", C(KeyCode::kRefused), 6},
    {"Ctrl+F3 rings", "\x1b[1;5R", C(KeyCode::kRefused), 6},
    {"a report nobody asked for does nothing", "\x1b[24;80R", C(KeyCode::kIgnored), 8},
    // rxvt's modified keys.
    {"rxvt Ctrl+End", "\x1b[8^", C(KeyCode::kDeleteToEnd), 4},
    {"rxvt Ctrl+Home rings", "\x1b[7^", C(KeyCode::kRefused), 4},
    {"rxvt Ctrl+PgDn rings", "\x1b[6^", C(KeyCode::kRefused), 4},
    {"rxvt Shift+End is End", "\x1b[8$", C(KeyCode::kEnd), 4},
    {"rxvt Ctrl+F1 rings", "\x1b[11^", C(KeyCode::kRefused), 5},
    {"a sequence then more keys", "\x1b[Cab", C(KeyCode::kRight), 3},
};

TEST(KeyDecoderTest, SequencesOfTheTerminalsInUse) {
  for (const Case& c : kCases) {
    const Decoded d = DecodeKey(c.bytes, false, false);
    EXPECT_TRUE(d.complete) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.consumed, c.consumed) << c.what;
  }
}

TEST(KeyDecoderTest, EveryPrefixOfASequenceNeedsMore) {
  for (const Case& c : kCases) {
    if (c.bytes.size() < 2 || c.bytes[0] != '\x1b' || c.consumed < 3) continue;
    for (std::size_t n = 1; n < c.consumed; ++n) {
      const Decoded d = DecodeKey(c.bytes.substr(0, n), false, false);
      EXPECT_FALSE(d.complete) << c.what << " cut at " << n;
    }
  }
}

TEST(KeyDecoderTest, SplitAcrossReadsDecodesOnceComplete) {
  std::string buffer;
  const std::string sequence = "\x1b[1;5C";
  for (const char byte : sequence) {
    EXPECT_FALSE(DecodeKey(buffer, false, false).complete);
    buffer += byte;
  }
  EXPECT_EQ(DecodeKey(buffer, false, false).key, C(KeyCode::kWordRight));
}

TEST(KeyDecoderTest, ALoneEscIsEscWhenNothingFollows) {
  EXPECT_FALSE(DecodeKey("\x1b", false, false).complete);
  const Decoded d = DecodeKey("\x1b", true, false);
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.key, C(KeyCode::kEraseLine));
  // A sequence cut short for good: Esc, and the rest as it comes.
  const Decoded cut = DecodeKey("\x1b[1;", true, false);
  EXPECT_EQ(cut.key, C(KeyCode::kEraseLine));
  EXPECT_EQ(cut.consumed, 1U);
}

TEST(KeyDecoderTest, AReportIsTheAnswerOnlyWhileAQuestionWaits) {
  for (const std::string report : {"\x1b[24;80R", "\x1b[1;2R"}) {
    const Decoded answer = DecodeKey(report, false, true);
    EXPECT_EQ(answer.key, C(KeyCode::kCursorReport)) << report.substr(1);
    EXPECT_EQ(answer.consumed, report.size());
    EXPECT_NE(DecodeKey(report, false, false).key, C(KeyCode::kCursorReport)) << report.substr(1);
  }
  // Esc alone, then Esc, then the answer: no key gets the answer's bytes.
  EXPECT_EQ(DecodeKey("\x1b\x1b", true, true).consumed, 1U);
}

TEST(KeyDecoderTest, RunawaySequencesEnd) {
  const std::string junk = "\x1b[" + std::string(100, '1');
  const Decoded d = DecodeKey(junk, false, false);
  EXPECT_TRUE(d.complete);
  EXPECT_GT(d.consumed, 2U);
}

}  // namespace
}  // namespace solfara::platform
