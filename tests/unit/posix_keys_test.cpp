/*
 * Checks how raw terminal bytes become keys. DecodeKey gets the bytes buffered so far and two
 * flags, and answers whether they settle a key, which key it is and how many bytes it used, so a
 * caller drops those bytes and decodes the rest next. The first flag says that nothing more will
 * follow, which settles a lone Esc; the second says that a cursor position question is waiting,
 * which turns a report into its answer. One table serves two tests: its rows must decode whole,
 * and its longer sequences must stay undecided at each cut before their last byte.
 */
#include "platform/posix_keys.h"

#include <gtest/gtest.h>

#include "key_helpers.h"

namespace solfara::platform {
namespace {

using testing::C;
using testing::Char;
using testing::Ctl;

// One input and its expected result. The count consumed is smaller than the size of bytes where
// other keys follow, as in "\x1b[Cab", where 3 of 5 bytes are used. The string is built from a
// plain literal, so it would end at a NUL byte; a row cannot hold one that way.
struct Case {
  const char* what;
  std::string bytes;
  Key key;
  std::size_t consumed;
};

// Modifier numbers are one more than a sum of bits: Shift 1, Alt 2, Ctrl 4, Caps Lock 64. So 5 is
// Ctrl, and 69 is 1 + 4 + 64, still Ctrl for a letter. With Ctrl the code keeps its low five bits:
// 99 gives 3, 91 gives 27 and 32 gives 0. The code 4294967393 is 2^32 + 97, which would pass for
// 'a' if the number wrapped in 32 bits. A literal is split after \x1b where a hex digit follows,
// because the escape would otherwise swallow that digit.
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
    // kitty's protocol and xterm's modifyOtherKeys: ESC [ code ; modifiers u.
    {"u Esc", "\x1b[27u", C(KeyCode::kEraseLine), 5},
    {"u Enter is passed on as CR", "\x1b[13u", Ctl(13), 5},
    {"u Tab is passed on", "\x1b[9u", Ctl(9), 4},
    {"u Backspace", "\x1b[127u", C(KeyCode::kBackspace), 6},
    {"u Backspace as Ctrl+H", "\x1b[8u", C(KeyCode::kBackspace), 4},
    {"u letter", "\x1b[97u", Char('a'), 5},
    {"u blank", "\x1b[32u", Char(' '), 5},
    {"u tilde", "\x1b[126u", Char('~'), 6},
    {"u Ctrl+C is its control code", "\x1b[99;5u", Ctl(3), 7},
    {"u Ctrl+Shift+C named by the capital", "\x1b[67;5u", Ctl(3), 7},
    {"u Ctrl+Shift+C named by the small letter", "\x1b[99;6u", Ctl(3), 7},
    {"u Ctrl+[ is the code of Esc", "\x1b[91;5u", Ctl(27), 7},
    {"u Ctrl+Space is NUL", "\x1b[32;5u", Ctl(0), 7},
    {"u Ctrl+digit is ignored", "\x1b[49;5u", C(KeyCode::kIgnored), 7},
    {"u Ctrl+Alt+C is ignored, as Esc and code 3", "\x1b[99;7u", C(KeyCode::kIgnored), 7},
    {"u Ctrl with Caps Lock on is Ctrl", "\x1b[99;69u", Ctl(3), 8},
    {"u Super+C is ignored", "\x1b[99;9u", C(KeyCode::kIgnored), 7},
    {"u Shift+a is the capital", "\x1b[97;2u", Char('A'), 7},
    {"u Shift with xterm's shifted character", "\x1b[33;2u", Char('!'), 7},
    {"u Alt+letter rings", "\x1b[97;3u", C(KeyCode::kRefused), 7},
    {"u Alt+Shift+letter rings", "\x1b[65;4u", C(KeyCode::kRefused), 7},
    {"u Alt+digit is ignored", "\x1b[53;3u", C(KeyCode::kIgnored), 7},
    {"u Shift+Tab is ignored, as CSI Z", "\x1b[9;2u", C(KeyCode::kIgnored), 6},
    {"u Ctrl+Tab is ignored", "\x1b[9;5u", C(KeyCode::kIgnored), 6},
    {"u Alt+Enter is ignored", "\x1b[13;3u", C(KeyCode::kIgnored), 7},
    {"u Alt+Backspace is ignored", "\x1b[127;3u", C(KeyCode::kIgnored), 8},
    {"u Alt+Esc is ignored", "\x1b[27;3u", C(KeyCode::kIgnored), 7},
    {"u Shift+Enter is Enter", "\x1b[13;2u", Ctl(13), 7},
    {"u Ctrl+Backspace is Backspace", "\x1b[127;5u", C(KeyCode::kBackspace), 8},
    {"u Shift+Esc is Esc", "\x1b[27;2u", C(KeyCode::kEraseLine), 7},
    {"u with Esc before it is Alt with the letter", "\x1b\x1b[97u", C(KeyCode::kRefused), 6},
    {"u Ctrl+C with Esc before it is ignored", "\x1b\x1b[99;5u", C(KeyCode::kIgnored), 8},
    {"u code past ASCII is ignored", "\x1b[233u", C(KeyCode::kIgnored), 6},
    {"u kitty's functional key (Caps Lock)", "\x1b[57358u", C(KeyCode::kIgnored), 8},
    {"u code past any key's, however long", "\x1b[4294967393u", C(KeyCode::kIgnored), 13},
    {"u without a code is ignored", "\x1b[u", C(KeyCode::kIgnored), 3},
    {"u kitty's answer about its flags is no key", "\x1b[?1u", C(KeyCode::kIgnored), 5},
    {"u kitty's alternate key: the first number", "\x1b[97:65;2u", Char('A'), 10},
    {"u kitty's shifted and base keys", "\x1b[99:67:99;5u", Ctl(3), 13},
    {"u kitty's press", "\x1b[99;5:1u", Ctl(3), 9},
    {"u kitty's repeat", "\x1b[97;1:2u", Char('a'), 9},
    {"u kitty's release is ignored", "\x1b[99;5:3u", C(KeyCode::kIgnored), 9},
    {"u kitty's text after the modifiers", "\x1b[97;;97u", Char('a'), 9},
    {"kitty's press of Ctrl+Right", "\x1b[1;5:1C", C(KeyCode::kWordRight), 8},
    {"kitty's release of Right is ignored", "\x1b[1;1:3C", C(KeyCode::kIgnored), 8},
    {"u then more keys", "\x1b[99;5uab", Ctl(3), 7},
};

// Both flags are false here, so each row must be settled by its own bytes, without the help of a
// timeout. The checks do not stop the loop, so one run reports all the rows that fail, each by its
// label.
TEST(KeyDecoderTest, SequencesOfTheTerminalsInUse) {
  for (const Case& c : kCases) {
    const Decoded d = DecodeKey(c.bytes, false, false);
    EXPECT_TRUE(d.complete) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.consumed, c.consumed) << c.what;
  }
}

// This guards against a decoder that settles too early: a slow line may deliver a sequence in
// pieces, and the bytes left over would then be typed as text. A new row that consumes three bytes
// or more is held to this rule as well.
TEST(KeyDecoderTest, EveryPrefixOfASequenceNeedsMore) {
  for (const Case& c : kCases) {
    // Rows that consume one or two bytes are left out. In "\x1b\x1b" followed by "a" the first Esc
    // is a key by itself, so the longer input has no single sequence to cut.
    if (c.bytes.size() < 2 || c.bytes[0] != '\x1b' || c.consumed < 3) continue;
    // The cuts end before consumed, not before the end of the bytes, since what follows belongs to
    // other keys. For "\x1b\x1b[D" they are 1, 2 and 3 bytes long; at 2 the pair of Escs must
    // still wait, because it may begin an Alt sequence.
    for (std::size_t n = 1; n < c.consumed; ++n) {
      const Decoded d = DecodeKey(c.bytes.substr(0, n), false, false);
      EXPECT_FALSE(d.complete) << c.what << " cut at " << n;
    }
  }
}

TEST(KeyDecoderTest, SplitAcrossReadsDecodesOnceComplete) {
  // The last sequence fills the optional fields too: code 97 with the alternate 65, then modifier
  // 2 with the event 1. It is still Shift with 97, hence 'A'.
  const struct {
    std::string sequence;
    Key key;
  } kSplit[] = {
      {"\x1b[1;5C", C(KeyCode::kWordRight)},
      {"\x1b[99;5u", Ctl(3)},
      {"\x1b[97:65;2:1u", Char('A')},
  };
  for (const auto& split : kSplit) {
    std::string buffer;
    for (const char byte : split.sequence) {
      // The check comes before the byte is added, so the first pass shows that an empty buffer is
      // incomplete and the last one lacks just the final byte. The message leaves out the leading
      // Esc, so that a failure does not send a live control sequence to the terminal.
      EXPECT_FALSE(DecodeKey(buffer, false, false).complete) << split.sequence.substr(1);
      buffer += byte;
    }
    const Decoded d = DecodeKey(buffer, false, false);
    EXPECT_EQ(d.key, split.key) << split.sequence.substr(1);
    EXPECT_EQ(d.consumed, split.sequence.size()) << split.sequence.substr(1);
  }
}

// The same single byte gives two results: undecided while more may come, and the Esc key once the
// first flag says that nothing will.
TEST(KeyDecoderTest, ALoneEscIsEscWhenNothingFollows) {
  EXPECT_FALSE(DecodeKey("\x1b", false, false).complete);
  const Decoded d = DecodeKey("\x1b", true, false);
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.key, C(KeyCode::kEraseLine));
  // A sequence cut short for good: Esc, and the rest as it comes.
  for (const std::string_view part : {"\x1b[1;", "\x1b[99;5", "\x1b[97:"}) {
    // Only the Esc is consumed, although the whole input was looked at. The bytes after it stay
    // for the following calls, so none are lost.
    const Decoded cut = DecodeKey(part, true, false);
    EXPECT_EQ(cut.key, C(KeyCode::kEraseLine)) << part.substr(1);
    EXPECT_EQ(cut.consumed, 1U) << part.substr(1);
  }
}

TEST(KeyDecoderTest, AReportIsTheAnswerOnlyWhileAQuestionWaits) {
  // The second report is the ambiguous one: "\x1b[1;2R" is also what Shift+F3 sends. The bytes
  // cannot tell the two apart, so the waiting question must decide.
  for (const std::string report : {"\x1b[24;80R", "\x1b[1;2R"}) {
    const Decoded answer = DecodeKey(report, false, true);
    EXPECT_EQ(answer.key, C(KeyCode::kCursorReport)) << report.substr(1);
    EXPECT_EQ(answer.consumed, report.size());
    // Without a question it is enough here that no answer is reported. The table above fixes the
    // exact keys: kIgnored for 24;80 and kRefused for 1;2.
    EXPECT_NE(DecodeKey(report, false, false).key, C(KeyCode::kCursorReport)) << report.substr(1);
  }
  // Esc alone, then Esc, then the answer: no key gets the answer's bytes.
  EXPECT_EQ(DecodeKey("\x1b\x1b", true, true).consumed, 1U);
}

// Input that never reaches a final byte must still be settled while more may come; otherwise the
// buffer would grow and hold back all later keys.
TEST(KeyDecoderTest, RunawaySequencesEnd) {
  std::string fields;
  // Fifty fields of two characters alternate the separators, "1:2;1:2;" and so on, so this input
  // is long in its count of fields, where the other is one number of a hundred digits.
  for (int k = 0; k < 50; ++k) fields += k % 2 == 0 ? "1:" : "2;";
  for (const std::string& junk : {"\x1b[" + std::string(100, '1'), "\x1b[" + fields}) {
    const Decoded d = DecodeKey(junk, false, false);
    EXPECT_TRUE(d.complete);
    // The bounds leave the exact cutoff open. More than the two opening bytes must go, so the
    // decoder gets on, and no more than the 102 bytes present may be claimed.
    EXPECT_GT(d.consumed, 2U);
    EXPECT_LE(d.consumed, junk.size());
  }
}

}  // namespace
}  // namespace solfara::platform
