// The program in tmux, run from an interactive bash as a user runs it: keys typed ahead,
// the option list and a failure report at the bottom of the window, the window resized or
// the dialogue stopped while a line is edited, the keys real terminals send, a window of
// one row and a storm of resizes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;
using namespace std::chrono_literals;

constexpr const char* kQuestion = "\x1b[6n";
constexpr const char* kReport = "Path/File access error in module SOLFARA  at address 1000:0302";
constexpr const char* kKeyPrompt = "Hit any key to return to system";

// The question for entry k as the dialogue prints it, its trailing blank included.
std::string EntryPrompt(int k) {
  return ".VOC FILE NUMBER  " + std::to_string(k) + "  ([ENTER] ALONE TO END) ";
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Every row is a text of the window's width; the screen's rows hold the question's start.
int CopiesOf(const std::vector<std::string>& rows, const std::string& question, int width) {
  const std::string start = question.substr(0, std::min<std::size_t>(width, 20));
  return static_cast<int>(std::count_if(
      rows.begin(), rows.end(), [&](const std::string& row) { return StartsWith(row, start); }));
}

// The last copy of the question on the screen with the line after it, as it reads when its
// rows of the window's width are put end to end, and the row it starts on.
struct Copy {
  int row = 0;
  std::string text;
};

Copy LastCopy(const std::vector<std::string>& rows, const std::string& question, std::size_t length,
              int width) {
  const std::string start = question.substr(0, std::min<std::size_t>(width, 20));
  Copy copy;
  for (int r = static_cast<int>(rows.size()); r >= 1; --r) {
    if (StartsWith(rows[r - 1], start)) {
      copy.row = r;
      break;
    }
  }
  if (copy.row == 0) return copy;
  const std::size_t count = (length + width - 1) / width;
  for (std::size_t k = 0; k < count && copy.row - 1 + k < rows.size(); ++k) {
    std::string row = rows[copy.row - 1 + k];
    if (k + 1 < count) row.resize(width, ' ');
    copy.text += row;
  }
  copy.text = Trimmed(copy.text);
  return copy;
}

// Whether the last copy of the question shows the line, with the cursor on its character at
// the index, in a window of the width.
bool ShowsLine(const TmuxSession& tmux, const std::string& question, const std::string& line,
               std::size_t index, int width) {
  const Copy copy = LastCopy(tmux.Rows(), question, question.size() + line.size(), width);
  const std::size_t at = question.size() + index;
  const auto [row, column] = tmux.Cursor();
  return copy.row != 0 && copy.text == Trimmed(question + line) &&
         row == copy.row + static_cast<int>(at / width) &&
         column == static_cast<int>(at % width) + 1;
}

// The row just above the one that starts the question: the answer given before it.
std::string RowAbove(const TmuxSession& tmux, const std::string& question) {
  const std::vector<std::string> rows = tmux.Rows();
  const Copy copy = LastCopy(rows, question, question.size(), 80);
  return copy.row > 1 ? rows[copy.row - 2] : "";
}

// Starts the dialogue from the shell and answers the player question with "play".
bool AtTheFirstEntry(TmuxSession& tmux) {
  tmux.RunLine("solfara -C");
  if (!tmux.WaitForText("(AND PATH?) ?")) return false;
  tmux.RunLine("play");
  return tmux.WaitForText(".VOC FILE NUMBER  1 ");
}

TEST(TmuxTypeAhead, ALineTypedDuringASleepReachesTheShellAndNothingIsAsked) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  TempDir dir;
  dir.Write("SOLFARA.CFG", ConfigBytes("play", {}));  // a player and no entry: a message
  TmuxSession tmux(dir.path(), 24, 80, Trace::kWrites);
  tmux.RunLine("sleep 1; solfara -R; solfara x");
  ASSERT_TRUE(tmux.WaitFor([&] { return FindInSession(tmux.shell(), "/bin/sleep").has_value(); }));
  tmux.RunLine("echo ahe''ad");  // typed during the sleep: waiting when the program starts
  ASSERT_TRUE(tmux.WaitFor([&] { return RowOf(tmux.Rows(), "ahead") != 0; }, 20s)) << tmux.Screen();
  EXPECT_EQ(Count(tmux.Written(), kQuestion), 0);
  const std::vector<std::string> rows = tmux.Rows();
  const int line = RowOf(rows, "sh> sleep 1; solfara -R; solfara x");
  ASSERT_NE(line, 0) << tmux.Screen();
  const std::vector<std::string> expected = {
      "echo ahe''ad",  // the terminal's echo as it was typed
      "PROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE",
      "COMMAND LINE OPTIONS -",
      " -C  CONFIGURE PROGRAM",
      " -R  RANDOM PLAY (USED IN BOOTING)",
      " -L  PLAY ALL FILES IN LIST",
      "sh> echo ahe''ad",
      "ahead",
      "sh>",
  };
  ASSERT_GE(rows.size(), line + expected.size());
  EXPECT_EQ(std::vector<std::string>(rows.begin() + line, rows.begin() + line + expected.size()),
            expected)
      << tmux.Screen();
}

// As the libvterm test of the same shape: printed from the last row, the list scrolls the
// whole screen with the terminal, the shell's last lines above it.
TEST(TmuxOptionList, PrintedFromTheLastRowScrollsWithTheTerminal) {
  TempDir dir;
  TmuxSession tmux(dir.path(), 12, 80);
  tmux.RunLine("seq 30; printf 'marker\\r'; solfara x");
  ASSERT_TRUE(tmux.WaitForText(" -L  PLAY ALL FILES IN LIST")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
  const std::vector<std::string> expected = {
      "24",
      "25",
      "26",
      "27",
      "28",
      "29",
      "30",                      // seq's last lines, scrolled up
      "COMMAND LINE OPTIONS -",  // over the marker, where the cursor stood
      " -C  CONFIGURE PROGRAM",
      " -R  RANDOM PLAY (USED IN BOOTING)",
      " -L  PLAY ALL FILES IN LIST",
      "sh>",  // where the program left the cursor
  };
  EXPECT_EQ(tmux.Rows(), expected) << tmux.Screen();
  EXPECT_EQ(tmux.Cursor(), std::make_pair(12, 5));
}

// After seq 30 the cursor stands on the last row of a 12-row window. Nothing is asked, with
// or without a line typed ahead, and the report is printed in the terminal's own terms.
TEST(TmuxReportAtTheBottom, TheReportAndTheKeyPromptEachHaveTheirOwnRow) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  struct Case {
    const char* what;
    const char* line;
    const char* typed_ahead;  // typed during a sleep before the program, if not empty
    const char* above;        // the row above the report's own line end
  };
  const Case kCases[] = {
      {"nothing typed", "seq 30; solfara -R", "", "30"},
      {"a line waiting", "seq 30; sleep 1; solfara -R", "echo ahe''ad", "echo ahe''ad"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
    TmuxSession tmux(dir.path(), 12, 80, Trace::kWrites);
    tmux.RunLine(c.line);
    if (*c.typed_ahead != '\0') {
      ASSERT_TRUE(
          tmux.WaitFor([&] { return FindInSession(tmux.shell(), "/bin/sleep").has_value(); }));
      tmux.RunLine(c.typed_ahead);
    }
    ASSERT_TRUE(tmux.WaitForText(kKeyPrompt)) << c.what << "\n" << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForKeyRead()) << c.what;
    const std::vector<std::string> rows = tmux.Rows();
    const int report = RowOf(rows, kReport);
    ASSERT_GE(report, 3) << c.what << "\n" << tmux.Screen();
    ASSERT_LE(report, 10) << c.what << "\n" << tmux.Screen();
    EXPECT_EQ(rows[report - 3], c.above) << c.what;
    EXPECT_EQ(rows[report - 2], "") << c.what;  // the report's own line end first
    EXPECT_EQ(rows[report], "") << c.what;
    EXPECT_EQ(rows[report + 1], kKeyPrompt) << c.what << "\n" << tmux.Screen();
    EXPECT_EQ(Count(tmux.Written(), kQuestion), 0) << c.what;
    tmux.Type("x");
    ASSERT_TRUE(tmux.WaitFor([&] { return !tmux.FindProgram(); })) << c.what;
  }
}

TEST(TmuxResize, AWidthChangeMidLineAsksAfreshAndKeepsTheLine) {
  TempDir dir;
  TmuxSession tmux(dir.path(), 24, 80);
  ASSERT_TRUE(AtTheFirstEntry(tmux)) << tmux.Screen();
  const std::string question = EntryPrompt(1);
  tmux.Type("abcdefgh");
  tmux.Press({"Left", "Left", "Left", "IC"});  // Insert: the editor starts in overwrite mode
  ASSERT_TRUE(tmux.WaitFor([&] { return ShowsLine(tmux, question, "abcdefgh", 5, 80); }))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForKeyRead());
  tmux.Resize(24, 40);
  // A fresh copy below what the window shows, the cursor on the same character.
  ASSERT_TRUE(tmux.WaitFor([&] {
    return CopiesOf(tmux.Rows(), question, 40) == 2 && ShowsLine(tmux, question, "abcdefgh", 5, 40);
  })) << tmux.Screen();
  tmux.Type("XY");
  ASSERT_TRUE(tmux.WaitFor([&] { return ShowsLine(tmux, question, "abcdeXYfgh", 7, 40); }))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForKeyRead());
  tmux.Resize(24, 80);
  ASSERT_TRUE(tmux.WaitFor([&] {
    return CopiesOf(tmux.Rows(), question, 80) == 3 &&
           ShowsLine(tmux, question, "abcdeXYfgh", 7, 80);
  })) << tmux.Screen();
  tmux.Type("Z");
  tmux.Press({"Enter"});
  ASSERT_TRUE(tmux.WaitForText(".VOC FILE NUMBER  2 ")) << tmux.Screen();
  EXPECT_EQ(RowAbove(tmux, EntryPrompt(2)), question + "abcdeXYZfgh") << tmux.Screen();
  tmux.Press({"Enter"});
  ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"abcdeXYZfgh"}));
  EXPECT_TRUE(tmux.InNormalState()) << tmux.TerminalState();
}

// SIGTTIN and SIGTTOU, which a program holding the terminal may get, stop it as SIGTSTP does.
TEST(TmuxStop, AStopMidLineGivesTheTerminalBackAndFgAsksAfreshKeepingTheLine) {
  for (const int stop : {SIGTSTP, SIGTTOU, SIGTTIN}) {
    TempDir dir;
    TmuxSession tmux(dir.path(), 12, 80);
    ASSERT_TRUE(AtTheFirstEntry(tmux)) << tmux.Screen();
    std::vector<std::string> entries;
    for (int k = 1; k <= 10; ++k) {
      entries.push_back("E" + std::to_string(k));
      tmux.RunLine(entries.back());
      ASSERT_TRUE(tmux.WaitForText(".VOC FILE NUMBER  " + std::to_string(k + 1) + " "))
          << tmux.Screen();
    }
    const std::string question = EntryPrompt(11);
    tmux.Type("par");
    ASSERT_TRUE(tmux.WaitFor([&] { return ShowsLine(tmux, question, "par", 3, 80); }))
        << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForKeyRead());
    EXPECT_FALSE(tmux.InNormalState()) << "the dialogue holds the terminal";
    // Ctrl+Z is a character to the dialogue: the stop comes from outside.
    const std::optional<pid_t> program = tmux.FindProgram();
    ASSERT_TRUE(program.has_value());
    ASSERT_EQ(::kill(*program, stop), 0);
    ASSERT_TRUE(tmux.WaitFor([&] {
      const auto [row, column] = tmux.Cursor();
      return WhollyStopped(*program) && column == 5 && tmux.Rows()[row - 1] == "sh>";
    })) << stop
        << "\n"
        << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Stopped"), std::string::npos) << tmux.Screen();
    EXPECT_TRUE(tmux.InNormalState())
        << "signal " << stop << ": stopped with " << tmux.TerminalState();
    tmux.RunLine("fg");
    ASSERT_TRUE(tmux.WaitFor([&] {
      return CopiesOf(tmux.Rows(), question, 80) == 2 && ShowsLine(tmux, question, "par", 3, 80);
    })) << stop
        << "\n"
        << tmux.Screen();
    // What the shell wrote meanwhile stays.
    EXPECT_NE(tmux.Screen().find("\nsh> fg\n"), std::string::npos) << tmux.Screen();
    tmux.RunLine("tial");
    ASSERT_TRUE(tmux.WaitForText(".VOC FILE NUMBER  12 ")) << tmux.Screen();
    EXPECT_EQ(RowAbove(tmux, EntryPrompt(12)), question + "partial") << stop << "\n"
                                                                     << tmux.Screen();
    tmux.Press({"Enter"});
    ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
    entries.emplace_back("partial");
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", entries)) << stop;
    EXPECT_TRUE(tmux.InNormalState()) << stop;
  }
}

TEST(TmuxKeys, TheBytesRealTerminalsSendForKeys) {
  struct Case {
    const char* what;
    std::string bytes;  // sent at one entry, its ending included
    std::string answer;
    bool rings;
  };
  // The one that rings comes last: the window's bell flag stays set once it has rung.
  const Case kCases[] = {
      {"rxvt's Alt+Left: Esc before a whole sequence", "abcdef\x1b\x1b[Dg\r", "abcdefg", false},
      {"LF (keypad Enter under tmux) ends the answer", "one\n", "one", false},
      {"127 is Backspace under stty erase ^H",
       "abcx\x7f"
       "d\r",
       "abcd", false},
      {"8 is Backspace too",
       "abcx\x08"
       "d\r",
       "abcd", false},
      {"kitty's Ctrl+J ends the answer, as LF", "kj\x1b[106;5u", "kj", false},
      {"modifyOtherKeys' Ctrl+J ends the answer, as LF", "mj\x1b[27;5;106~", "mj", false},
      {"kitty's Ctrl+M ends the answer, as CR", "km\x1b[109;5u", "km", false},
      {"modifyOtherKeys' Ctrl+M ends the answer, as CR", "mm\x1b[27;5;109~", "mm", false},
      {"kitty's Enter ends the answer", "ke\x1b[13u", "ke", false},
      {"Alt with a character beyond ASCII is ignored whole",
       "ab\x1b\xe2\x82\xac"
       "c\x1b\xf0\x9f\x98\x80"
       "d\r",
       "abcd", false},
      {"X10 mouse reports are no keys", "ab\x1b[M !!\x1b[M#!!cd\r", "abcd", false},
      {"SGR mouse reports are no keys", "ab\x1b[<0;1;1M\x1b[<0;1;1mcd\r", "abcd", false},
      {"focus reports are no keys", "ab\x1b[O\x1b[Icd\r", "abcd", false},
      {"a bracketed paste is typed, its markers no keys", "\x1b[200~pasted\x1b[201~\r", "pasted",
       false},
      {"Shift+F3 is a key, not a cursor report", "two\x1b[1;2R", "two", true},
  };
  TempDir dir;
  TmuxSession tmux(dir.path(), 24, 80);
  tmux.RunLine("stty erase '^H'; echo do''ne");
  ASSERT_TRUE(tmux.WaitFor([&] { return RowOf(tmux.Rows(), "done") != 0; })) << tmux.Screen();
  ASSERT_TRUE(AtTheFirstEntry(tmux)) << tmux.Screen();
  std::vector<std::string> entries;
  int k = 1;
  for (const Case& c : kCases) {
    ASSERT_TRUE(tmux.WaitForKeyRead()) << c.what;
    EXPECT_FALSE(tmux.Rang()) << c.what;
    tmux.SendBytes(c.bytes);
    if (c.rings) {
      EXPECT_TRUE(tmux.WaitFor([&] { return tmux.Rang(); })) << c.what;
      tmux.Press({"Enter"});
    }
    ASSERT_TRUE(tmux.WaitForText(".VOC FILE NUMBER  " + std::to_string(k + 1) + " "))
        << c.what << "\n"
        << tmux.Screen();
    EXPECT_EQ(RowAbove(tmux, EntryPrompt(k + 1)), EntryPrompt(k) + c.answer) << c.what;
    entries.push_back(c.answer);
    ++k;
  }
  tmux.Press({"Enter"});
  ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", entries));
  EXPECT_TRUE(tmux.InNormalState()) << tmux.TerminalState();
}

TEST(TmuxKeys, AUtfEightCharacterAtTheKeyPromptIsOneKeyAndTheNextCommandRuns) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);  // refused: a failure report
  TmuxSession tmux(dir.path(), 24, 80);
  tmux.RunLine("solfara -R");
  ASSERT_TRUE(tmux.WaitForText(kKeyPrompt)) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForKeyRead());
  tmux.SendBytes("\xc3\xa9");
  ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
  tmux.RunLine("echo r''an");
  ASSERT_TRUE(tmux.WaitFor([&] { return RowOf(tmux.Rows(), "ran") != 0; })) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("not found"), std::string::npos) << tmux.Screen();
}

TEST(TmuxTinyWindow, OneRowIsNeverAddressedPastRow1) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  struct Case {
    const char* what;
    int rows;  // the window's rows when the dialogue starts; then 1 row of the width
    int columns;
  };
  const Case kCases[] = {
      {"started in one row", 1, 40},
      {"shrunk to one row mid-line", 12, 40},
      {"shrunk to one row, the width kept", 12, 80},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    TmuxSession tmux(dir.path(), c.rows, c.rows == 1 ? c.columns : 80, Trace::kWrites);
    tmux.RunLine("solfara -C");
    ASSERT_TRUE(tmux.WaitForKeyRead()) << c.what;
    tmux.RunLine("play");
    tmux.Type("abc");
    ASSERT_TRUE(tmux.WaitFor([&] { return tmux.Screen().find("abc") != std::string::npos; }))
        << c.what << "\n"
        << tmux.Screen();
    ASSERT_TRUE(tmux.WaitForKeyRead()) << c.what;
    // Idle in its wait for a key: whatever it writes from here on is for one row.
    const std::size_t before = c.rows == 1 ? 0 : tmux.Written().size();
    if (c.rows != 1) tmux.Resize(1, c.columns);
    // A line of several rows, edited from its start: "ab" typed over "ab".
    tmux.Type(std::string(50, 'x'));
    tmux.SendBytes("\x1b[H");
    tmux.Type("ab");
    tmux.Press({"Enter"});
    tmux.Press({"Enter"});
    ASSERT_TRUE(tmux.WaitFor([&] { return !tmux.FindProgram(); })) << c.what;
    const std::vector<CursorMove> moves = CursorMoves(tmux.Written().substr(before));
    for (const CursorMove& move : moves) {
      EXPECT_TRUE(move.row == 1 && move.column >= 1 && move.column <= c.columns)
          << c.what << ": " << move.row << ";" << move.column;
    }
    EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {"abc" + std::string(27, 'x')}))
        << c.what;
  }
}

TEST(TmuxResize, AStormOfResizesWhileALongLineIsTypedLosesNoKey) {
  if (Emulated()) GTEST_SKIP() << kStraceTracesTheEmulator;
  TempDir dir;
  TmuxSession tmux(dir.path(), 24, 80, Trace::kWrites);
  ASSERT_TRUE(AtTheFirstEntry(tmux)) << tmux.Screen();
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string line;
  for (int i = 0; i < 150; ++i) line += alphabet[i % alphabet.size()];
  // Fifteen pieces of ten keys; after the third, ten resizes between them, each typed over
  // until it has reached the program. tmux holds back a resize that comes within 250 ms of
  // the last and makes it later: one not waited for could reach the program only after the
  // line's Enter, when the next question is being asked.
  int resizes = 0;
  for (std::size_t piece = 0; piece < 15; ++piece) {
    tmux.Type(line.substr(piece * 10, 10));
    if (piece >= 2 && resizes < 10) {
      ++resizes;
      tmux.Resize(24, resizes % 2 == 1 ? 40 : 80);
      ASSERT_TRUE(tmux.WaitFor([&] { return tmux.SignalsReceived("SIGWINCH") >= resizes; }))
          << resizes << " resizes made, " << tmux.SignalsReceived("SIGWINCH") << " received";
    }
  }
  const std::string question = EntryPrompt(1);
  ASSERT_TRUE(tmux.WaitFor([&] { return ShowsLine(tmux, question, line, line.size(), 80); }))
      << tmux.Screen();
  EXPECT_EQ(tmux.SignalsReceived("SIGWINCH"), 10);
  tmux.Press({"Enter"});
  ASSERT_TRUE(tmux.WaitForText(".VOC FILE NUMBER  2 ")) << tmux.Screen();
  const std::vector<std::string> rows = tmux.Rows();
  const Copy last = LastCopy(rows, question, question.size() + line.size(), 80);
  EXPECT_EQ(last.text, question + line) << tmux.Screen();
  EXPECT_EQ(rows[last.row + 2].substr(0, 20), EntryPrompt(2).substr(0, 20)) << tmux.Screen();
  tmux.Press({"Enter"});
  ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), ConfigBytes("play", {line.substr(0, 30)}));
  EXPECT_TRUE(tmux.InNormalState()) << tmux.TerminalState();
}

}  // namespace
}  // namespace solfara::e2e
