#include "platform/posix/posix_keys.h"

#include <gtest/gtest.h>

#include "key_helpers.h"

namespace solfara::platform {
namespace {

using testing::Ch;
using testing::Ctl;
using testing::K;
using testing::kAlt;
using testing::kAltCtrl;
using testing::kCtrl;
using testing::kShift;
using testing::kShiftCtrl;

struct Case {
  const char* what;
  std::string bytes;
  Key key;
  std::size_t consumed;
  Sequence sequence = Sequence::kKey;
};

constexpr Sequence kMouse = Sequence::kMouseReport;

// Each sequence and the key it reports as pressed, with its modifiers.
const Case kCases[] = {
    // Plain bytes: a control code is passed on as typed.
    {"letter", "a", Ch('a'), 1},
    {"byte from 80h on (UTF-8 is taken byte by byte)", "\xc3\xa9", Ch(0xC3), 1},
    {"Backspace as DEL", "\x7f", K(KeyCode::kBackspace), 1},
    {"Backspace as Ctrl+H", "\x08", K(KeyCode::kBackspace), 1},
    {"LF (tmux's keypad Enter, Ctrl+J) is Enter", "\n", K(KeyCode::kEnter), 1},
    {"CR is Enter", "\r", K(KeyCode::kEnter), 1},
    {"HT is Tab", "\t", K(KeyCode::kTab), 1},
    {"a control code is passed on", "\x0b", Ctl(0x0b), 1},
    // xterm and kin.
    {"Up", "\x1b[A", K(KeyCode::kUp), 3},
    {"Down", "\x1b[B", K(KeyCode::kDown), 3},
    {"Right", "\x1b[C", K(KeyCode::kRight), 3},
    {"Left", "\x1b[D", K(KeyCode::kLeft), 3},
    {"Home", "\x1b[H", K(KeyCode::kHome), 3},
    {"End", "\x1b[F", K(KeyCode::kEnd), 3},
    {"Ctrl+Right", "\x1b[1;5C", K(KeyCode::kRight, kCtrl), 6},
    {"Ctrl+Left", "\x1b[1;5D", K(KeyCode::kLeft, kCtrl), 6},
    {"Ctrl+Shift+Left", "\x1b[1;6D", K(KeyCode::kLeft, kShiftCtrl), 6},
    {"Shift+Left", "\x1b[1;2D", K(KeyCode::kLeft, kShift), 6},
    {"Alt+Left", "\x1b[1;3D", K(KeyCode::kLeft, kAlt), 6},
    {"Ctrl+Alt+Left", "\x1b[1;7D", K(KeyCode::kLeft, kAltCtrl), 6},
    {"Ctrl+End", "\x1b[1;5F", K(KeyCode::kEnd, kCtrl), 6},
    {"Ctrl+Home", "\x1b[1;5H", K(KeyCode::kHome, kCtrl), 6},
    {"Ctrl+Up", "\x1b[1;5A", K(KeyCode::kUp, kCtrl), 6},
    {"Shift+Tab", "\x1b[Z", K(KeyCode::kTab, kShift), 3},
    {"Ins", "\x1b[2~", K(KeyCode::kIns), 4},
    {"Del", "\x1b[3~", K(KeyCode::kDel), 4},
    {"Shift+Del", "\x1b[3;2~", K(KeyCode::kDel, kShift), 6},
    {"PgUp", "\x1b[5~", K(KeyCode::kPgUp), 4},
    {"PgDn", "\x1b[6~", K(KeyCode::kPgDn), 4},
    {"Ctrl+PgDn", "\x1b[6;5~", K(KeyCode::kPgDn, kCtrl), 6},
    {"F1 in the vt220 form", "\x1b[11~", K(KeyCode::kF1), 5},
    {"F5", "\x1b[15~", K(KeyCode::kF5), 5},
    {"F6", "\x1b[17~", K(KeyCode::kF6), 5},
    {"F10", "\x1b[21~", K(KeyCode::kF10), 5},
    {"F11", "\x1b[23~", K(KeyCode::kF11), 5},
    {"F12", "\x1b[24~", K(KeyCode::kF12), 5},
    {"Shift+F5", "\x1b[15;2~", K(KeyCode::kF5, kShift), 7},
    {"Ctrl+F12", "\x1b[24;5~", K(KeyCode::kF12, kCtrl), 7},
    {"no key has the number", "\x1b[16~", K(KeyCode::kOther), 5},
    {"SS3 F1", "\x1bOP", K(KeyCode::kF1), 3},
    {"SS3 F4", "\x1bOS", K(KeyCode::kF4), 3},
    {"SS3 Up (application mode)", "\x1bOA", K(KeyCode::kUp), 3},
    {"SS3 Left", "\x1bOD", K(KeyCode::kLeft), 3},
    {"SS3 Home", "\x1bOH", K(KeyCode::kHome), 3},
    {"SS3 End", "\x1bOF", K(KeyCode::kEnd), 3},
    {"SS3 keypad Enter", "\x1bOM", K(KeyCode::kEnter), 3},
    {"SS3 with modifier, Alt+F1", "\x1bO3P", K(KeyCode::kF1, kAlt), 4},
    // tmux and screen send the vt220 Home and End.
    {"tmux Home", "\x1b[1~", K(KeyCode::kHome), 4},
    {"tmux End", "\x1b[4~", K(KeyCode::kEnd), 4},
    {"rxvt Home", "\x1b[7~", K(KeyCode::kHome), 4},
    {"rxvt End", "\x1b[8~", K(KeyCode::kEnd), 4},
    {"rxvt Ctrl+Left", "\x1bOd", K(KeyCode::kLeft, kCtrl), 3},
    {"rxvt Ctrl+Right", "\x1bOc", K(KeyCode::kRight, kCtrl), 3},
    {"rxvt Ctrl+Up", "\x1bOa", K(KeyCode::kUp, kCtrl), 3},
    {"rxvt Ctrl+Down", "\x1bOb", K(KeyCode::kDown, kCtrl), 3},
    // The Linux console.
    {"Linux F1", "\x1b[[A", K(KeyCode::kF1), 4},
    {"Linux F5", "\x1b[[E", K(KeyCode::kF5), 4},
    {"Linux: no key after ESC [ [", "\x1b[[F", K(KeyCode::kOther), 4},
    {"Linux Shift+F3", "\x1b[25~", K(KeyCode::kF3, kShift), 5},
    {"Linux Shift+F5", "\x1b[28~", K(KeyCode::kF5, kShift), 5},
    {"Linux Shift+F10", "\x1b[34~", K(KeyCode::kF10, kShift), 5},
    // Alt: Esc at once before the key.
    {"Alt+letter", "\x1bx", Ch('x', kAlt), 2},
    {"Alt+digit",
     "\x1b"
     "5",
     Ch('5', kAlt), 2},
    {"Alt+Enter", "\x1b\r", K(KeyCode::kEnter, kAlt), 2},
    {"Alt+Space", "\x1b ", Ch(' ', kAlt), 2},
    {"Alt+.", "\x1b.", Ch('.', kAlt), 2},
    {"Alt+Backspace", "\x1b\x7f", K(KeyCode::kBackspace, kAlt), 2},
    {"Alt with a control code", "\x1b\x01", Ctl(1, kAlt), 2},
    // Alt with a character beyond ASCII: Esc and all of the character's UTF-8 bytes.
    {"Alt+\u00e9: two bytes", "\x1b\xc3\xa9", K(KeyCode::kOther, kAlt), 3},
    {"Alt+\u20ac: three bytes", "\x1b\xe2\x82\xac", K(KeyCode::kOther, kAlt), 4},
    {"Alt+U+1F600: four bytes", "\x1b\xf0\x9f\x98\x80", K(KeyCode::kOther, kAlt), 5},
    {"Alt+\u00e9, then a letter", "\x1b\xc3\xa9x", K(KeyCode::kOther, kAlt), 3},
    {"Alt with a lead byte cut short by a letter", "\x1b\xe2\x82x", K(KeyCode::kOther, kAlt), 3},
    {"Alt with a lone continuation byte is Alt with that byte", "\x1b\xa9", Ch(0xA9, kAlt), 2},
    {"Esc, then Esc and a letter: the first is the Esc key",
     "\x1b\x1b"
     "a",
     K(KeyCode::kEsc), 1},
    {"xterm Alt+Right", "\x1b[1;3C", K(KeyCode::kRight, kAlt), 6},
    {"rxvt Alt+Left: Esc before a whole sequence", "\x1b\x1b[D", K(KeyCode::kLeft, kAlt), 4},
    {"rxvt Alt+Del", "\x1b\x1b[3~", K(KeyCode::kDel, kAlt), 5},
    {"rxvt Alt+F3", "\x1b\x1bOR", K(KeyCode::kF3, kAlt), 4},
    {"rxvt Alt+Ctrl+Left", "\x1b\x1bOd", K(KeyCode::kLeft, kAltCtrl), 4},
    {"Shift+F3 (no question waits)", "\x1b[1;2R", K(KeyCode::kF3, kShift), 6},
    {"Ctrl+F3", "\x1b[1;5R", K(KeyCode::kF3, kCtrl), 6},
    {"a report nobody asked for is no key", "\x1b[24;80R", K(KeyCode::kOther), 8},
    // rxvt's modified keys.
    {"rxvt Ctrl+End", "\x1b[8^", K(KeyCode::kEnd, kCtrl), 4},
    {"rxvt Ctrl+Home", "\x1b[7^", K(KeyCode::kHome, kCtrl), 4},
    {"rxvt Ctrl+PgDn", "\x1b[6^", K(KeyCode::kPgDn, kCtrl), 4},
    {"rxvt Shift+End", "\x1b[8$", K(KeyCode::kEnd, kShift), 4},
    {"rxvt Ctrl+F1", "\x1b[11^", K(KeyCode::kF1, kCtrl), 5},
    {"rxvt Ctrl+Shift+Ins", "\x1b[2@", K(KeyCode::kIns, kShiftCtrl), 4},
    {"a sequence then more keys", "\x1b[Cab", K(KeyCode::kRight), 3},
    // kitty's protocol and xterm's modifyOtherKeys: ESC [ code ; modifiers u.
    {"u Esc", "\x1b[27u", K(KeyCode::kEsc), 5},
    {"u Enter", "\x1b[13u", K(KeyCode::kEnter), 5},
    {"u Tab", "\x1b[9u", K(KeyCode::kTab), 4},
    {"u Backspace", "\x1b[127u", K(KeyCode::kBackspace), 6},
    {"u Backspace as Ctrl+H", "\x1b[8u", K(KeyCode::kBackspace), 4},
    {"u letter", "\x1b[97u", Ch('a'), 5},
    {"u blank", "\x1b[32u", Ch(' '), 5},
    {"u tilde", "\x1b[126u", Ch('~'), 6},
    {"u another control code is passed on", "\x1b[1u", Ctl(1), 4},
    {"u another control code with Shift", "\x1b[1;2u", Ctl(1, kShift), 6},
    {"u Ctrl+C is its control code", "\x1b[99;5u", Ctl(3), 7},
    {"u Ctrl+Shift+C named by the capital", "\x1b[67;5u", Ctl(3), 7},
    {"u Ctrl+Shift+C named by the small letter", "\x1b[99;6u", Ctl(3), 7},
    {"u Ctrl+[ is Esc, as its code", "\x1b[91;5u", K(KeyCode::kEsc), 7},
    {"u Ctrl+J is Enter, as LF", "\x1b[106;5u", K(KeyCode::kEnter), 8},
    {"u Ctrl+Shift+J is Enter, as LF", "\x1b[106;6u", K(KeyCode::kEnter), 8},
    {"u Ctrl+Alt+J is Alt+Enter, as Esc and LF", "\x1b[106;7u", K(KeyCode::kEnter, kAlt), 8},
    {"u Ctrl+M is Enter, as CR", "\x1b[109;5u", K(KeyCode::kEnter), 8},
    {"u Ctrl+H is Backspace, as its code", "\x1b[104;5u", K(KeyCode::kBackspace), 8},
    {"u Ctrl+I is Tab, as its code", "\x1b[105;5u", K(KeyCode::kTab), 8},
    {"u LF is Enter", "\x1b[10u", K(KeyCode::kEnter), 5},
    {"u Ctrl+Space is NUL", "\x1b[32;5u", Ctl(0), 7},
    {"u Ctrl+digit has no control code", "\x1b[49;5u", Ch('1', kCtrl), 7},
    {"u Ctrl+Alt+C is Alt with code 3, as Esc and code 3", "\x1b[99;7u", Ctl(3, kAlt), 7},
    {"u Ctrl with Caps Lock on is Ctrl", "\x1b[99;69u", Ctl(3), 8},
    {"u Super+C is no key of the PC keyboard", "\x1b[99;9u", K(KeyCode::kOther), 7},
    {"u Shift+a is the capital", "\x1b[97;2u", Ch('A'), 7},
    {"u Shift with xterm's shifted character", "\x1b[33;2u", Ch('!'), 7},
    {"u Alt+letter", "\x1b[97;3u", Ch('a', kAlt), 7},
    {"u Alt+Shift+letter", "\x1b[65;4u", Ch('A', kAlt), 7},
    {"u Alt+Shift+small letter is the capital", "\x1b[97;4u", Ch('A', kAlt), 7},
    {"u Alt+digit", "\x1b[53;3u", Ch('5', kAlt), 7},
    {"u Shift+Tab, as CSI Z", "\x1b[9;2u", K(KeyCode::kTab, kShift), 6},
    {"u Ctrl+Tab", "\x1b[9;5u", K(KeyCode::kTab, kCtrl), 6},
    {"u Alt+Enter", "\x1b[13;3u", K(KeyCode::kEnter, kAlt), 7},
    {"u Alt+Backspace", "\x1b[127;3u", K(KeyCode::kBackspace, kAlt), 8},
    {"u Alt+Esc", "\x1b[27;3u", K(KeyCode::kEsc, kAlt), 7},
    {"u Shift+Enter", "\x1b[13;2u", K(KeyCode::kEnter, kShift), 7},
    {"u Ctrl+Enter is Enter, as CR", "\x1b[13;5u", K(KeyCode::kEnter), 7},
    {"u Ctrl+Alt+Enter is Alt+Enter", "\x1b[13;7u", K(KeyCode::kEnter, kAlt), 7},
    {"u Ctrl+Backspace", "\x1b[127;5u", K(KeyCode::kBackspace, kCtrl), 8},
    {"u Shift+Esc", "\x1b[27;2u", K(KeyCode::kEsc, kShift), 7},
    {"u with Esc before it is Alt with the letter", "\x1b\x1b[97u", Ch('a', kAlt), 6},
    {"u Ctrl+C with Esc before it", "\x1b\x1b[99;5u", Ctl(3, kAlt), 8},
    {"u code past ASCII is no key", "\x1b[233u", K(KeyCode::kOther), 6},
    {"u kitty's functional key (Caps Lock)", "\x1b[57358u", K(KeyCode::kOther), 8},
    {"u code past any key's, however long", "\x1b[4294967393u", K(KeyCode::kOther), 13},
    {"u without a code is no key", "\x1b[u", K(KeyCode::kOther), 3},
    {"u kitty's answer about its flags is no key", "\x1b[?1u", K(KeyCode::kOther), 5},
    {"u kitty's alternate key: the first number", "\x1b[97:65;2u", Ch('A'), 10},
    {"u kitty's shifted and base keys", "\x1b[99:67:99;5u", Ctl(3), 13},
    {"u kitty's press", "\x1b[99;5:1u", Ctl(3), 9},
    {"u kitty's repeat", "\x1b[97;1:2u", Ch('a'), 9},
    {"u kitty's release is no key", "\x1b[99;5:3u", K(KeyCode::kOther), 9},
    {"u kitty's text after the modifiers", "\x1b[97;;97u", Ch('a'), 9},
    // xterm's modifyOtherKeys in its first form: ESC [ 27 ; modifiers ; code ~.
    {"27~ Ctrl+C is its control code", "\x1b[27;5;99~", Ctl(3), 10},
    {"27~ Ctrl+Enter is Enter", "\x1b[27;5;13~", K(KeyCode::kEnter), 10},
    {"27~ Ctrl+J is Enter, as LF", "\x1b[27;5;106~", K(KeyCode::kEnter), 11},
    {"27~ Ctrl+M is Enter, as CR", "\x1b[27;5;109~", K(KeyCode::kEnter), 11},
    {"27~ Enter", "\x1b[27;1;13~", K(KeyCode::kEnter), 10},
    {"27~ Shift+Tab", "\x1b[27;2;9~", K(KeyCode::kTab, kShift), 9},
    {"27~ Alt+Shift+letter is the capital", "\x1b[27;4;65~", Ch('A', kAlt), 10},
    {"27~ Ctrl+Backspace", "\x1b[27;5;127~", K(KeyCode::kBackspace, kCtrl), 11},
    {"27~ Super+C is no key of the PC keyboard", "\x1b[27;9;99~", K(KeyCode::kOther), 10},
    {"27~ without a code is no key", "\x1b[27;5~", K(KeyCode::kOther, kCtrl), 7},
    {"kitty's press of Ctrl+Right", "\x1b[1;5:1C", K(KeyCode::kRight, kCtrl), 8},
    {"kitty's Super+Right is Right", "\x1b[1;9C", K(KeyCode::kRight), 6},
    {"kitty's release of Right is no key", "\x1b[1;1:3C", K(KeyCode::kOther), 8},
    {"u then more keys", "\x1b[99;5uab", Ctl(3), 7},
    // Mouse reports, left on by another program: no key, each taken whole.
    {"X10 mouse press", "\x1b[M !!", K(KeyCode::kOther), 6, kMouse},
    {"X10 mouse release", "\x1b[M#!!", K(KeyCode::kOther), 6, kMouse},
    {"X10 mouse past column 95: bytes from 80h on", "\x1b[M \xc3\xa9", K(KeyCode::kOther), 6,
     kMouse},
    {"X10 mouse: its bytes are taken whatever they look like", "\x1b[M~;R", K(KeyCode::kOther), 6,
     kMouse},
    {"X10 mouse, then a letter", "\x1b[M !!x", K(KeyCode::kOther), 6, kMouse},
    {"SGR mouse press", "\x1b[<0;12;5M", K(KeyCode::kOther), 10, kMouse},
    {"SGR mouse release", "\x1b[<0;12;5m", K(KeyCode::kOther), 10, kMouse},
    {"SGR mouse wheel", "\x1b[<65;200;60M", K(KeyCode::kOther), 13, kMouse},
    {"rxvt's mouse report", "\x1b[32;12;5M", K(KeyCode::kOther), 10, kMouse},
    // Focus reports, left on by another program: no key.
    {"focus in", "\x1b[Ix", K(KeyCode::kOther), 3, Sequence::kFocusReport},
    {"focus out", "\x1b[O", K(KeyCode::kOther), 3, Sequence::kFocusReport},
    {"Esc, then a focus report", "\x1b\x1b[I", K(KeyCode::kEsc), 1},
    // Bracketed paste: the start marker says so; the end marker is no key.
    {"paste start", "\x1b[200~abc", K(KeyCode::kOther), 6, Sequence::kPasteStart},
    {"paste end", "\x1b[201~", K(KeyCode::kOther), 6},
    // Esc before a report or a paste is the Esc key: no Alt is held with those.
    {"Esc, then a mouse report", "\x1b\x1b[M !!", K(KeyCode::kEsc), 1},
    {"Esc, then an SGR mouse report", "\x1b\x1b[<0;1;1M", K(KeyCode::kEsc), 1},
    {"Esc, then a paste", "\x1b\x1b[200~", K(KeyCode::kEsc), 1},
};

TEST(KeyDecoderTest, SequencesOfTheTerminalsInUse) {
  for (const Case& c : kCases) {
    const Decoded d = DecodeKey(c.bytes, false, false);
    EXPECT_TRUE(d.complete) << c.what;
    EXPECT_EQ(d.sequence, c.sequence) << c.what;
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
  const struct {
    std::string sequence;
    Key key;
  } kSplit[] = {
      {"\x1b[1;5C", K(KeyCode::kRight, kCtrl)},
      {"\x1b[99;5u", Ctl(3)},
      {"\x1b[97:65;2:1u", Ch('A')},
  };
  for (const auto& split : kSplit) {
    std::string buffer;
    for (const char byte : split.sequence) {
      EXPECT_FALSE(DecodeKey(buffer, false, false).complete) << split.sequence.substr(1);
      buffer += byte;
    }
    const Decoded d = DecodeKey(buffer, false, false);
    EXPECT_EQ(d.key, split.key) << split.sequence.substr(1);
    EXPECT_EQ(d.consumed, split.sequence.size()) << split.sequence.substr(1);
  }
}

TEST(KeyDecoderTest, ALoneEscIsEscWhenNothingFollows) {
  EXPECT_FALSE(DecodeKey("\x1b", false, false).complete);
  const Decoded d = DecodeKey("\x1b", true, false);
  EXPECT_TRUE(d.complete);
  EXPECT_EQ(d.key, K(KeyCode::kEsc));
  // A sequence cut short for good: Esc, and the rest as it comes.
  for (const std::string_view part : {"\x1b[1;", "\x1b[99;5", "\x1b[97:"}) {
    const Decoded cut = DecodeKey(part, true, false);
    EXPECT_EQ(cut.key, K(KeyCode::kEsc)) << part.substr(1);
    EXPECT_EQ(cut.consumed, 1U) << part.substr(1);
  }
}

// Bytes that begin a key and are cut short for good, the wait for the rest having run out.
TEST(KeyDecoderTest, AKeyCutShortForGoodIsWhatCameOfIt) {
  const Case kCut[] = {
      {"Alt with half a character", "\x1b\xc3", K(KeyCode::kOther, kAlt), 2},
      {"Alt with two thirds of a character", "\x1b\xe2\x82", K(KeyCode::kOther, kAlt), 3},
      {"half a mouse report", "\x1b[M !", K(KeyCode::kOther), 5, kMouse},
      {"ESC [ M alone is a key of no meaning", "\x1b[M", K(KeyCode::kOther), 3},
  };
  for (const Case& c : kCut) {
    EXPECT_FALSE(DecodeKey(c.bytes, false, false).complete) << c.what;
    const Decoded d = DecodeKey(c.bytes, true, false);
    EXPECT_TRUE(d.complete) << c.what;
    EXPECT_EQ(d.sequence, c.sequence) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.consumed, c.consumed) << c.what;
  }
}

TEST(KeyDecoderTest, AReportIsTheAnswerOnlyWhileAQuestionWaits) {
  for (const std::string report : {"\x1b[24;80R", "\x1b[1;2R"}) {
    const Decoded answer = DecodeKey(report, false, true);
    EXPECT_TRUE(answer.complete) << report.substr(1);
    EXPECT_EQ(answer.sequence, Sequence::kCursorReport) << report.substr(1);
    EXPECT_EQ(answer.consumed, report.size());
    const Decoded key = DecodeKey(report, false, false);
    EXPECT_EQ(key.sequence, Sequence::kKey) << report.substr(1);
    EXPECT_EQ(key.consumed, report.size());
  }
  // Esc alone, then Esc, then the answer: no key gets the answer's bytes.
  EXPECT_EQ(DecodeKey("\x1b\x1b", true, true).consumed, 1U);
  EXPECT_EQ(DecodeKey("\x1b\x1b[24;80R", false, true).key, K(KeyCode::kEsc));
  EXPECT_EQ(DecodeKey("\x1b\x1b[24;80R", false, true).consumed, 1U);
}

TEST(KeyDecoderTest, RunawaySequencesEnd) {
  std::string fields;
  for (int k = 0; k < 50; ++k) fields += k % 2 == 0 ? "1:" : "2;";
  for (const std::string& junk : {"\x1b[" + std::string(100, '1'), "\x1b[" + fields}) {
    const Decoded d = DecodeKey(junk, false, false);
    EXPECT_TRUE(d.complete);
    EXPECT_GT(d.consumed, 2U);
    EXPECT_LE(d.consumed, junk.size());
  }
}

}  // namespace
}  // namespace solfara::platform
