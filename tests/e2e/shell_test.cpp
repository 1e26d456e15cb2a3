// The program among the shells users run, in tmux: what it only prints leaves a half-typed
// line to a shell that reads cooked lines (dash), the key prompt after a stop and "fg" in
// bash and zsh, a key of several bytes under LANG=C and the keys and reports real terminals
// send at the key prompt in bash, zsh and dash, and a terminal that is not the program's
// controlling one (setsid without -c).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace solfara::e2e {
namespace {

using testing::ConfigBytes;
using namespace std::chrono_literals;

constexpr const char* kKeyPrompt = "Hit any key to return to system";

const std::vector<std::string> kDash = {"dash", "-i"};
const std::vector<std::string> kBash = {"bash", "--norc", "--noprofile", "-i"};
const std::vector<std::string> kZsh = {"zsh", "-f", "-i"};

// Rows that begin with the text: a shell may print its job line right after it (zsh).
int RowsStartingWith(const std::vector<std::string>& rows, const std::string& text) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
    return row.compare(0, text.size(), text) == 0;
  }));
}

// Runs "solfara -R" in a folder where it fails and waits until its key prompt reads a key.
bool AtTheKeyPrompt(TmuxSession& tmux) {
  tmux.RunLine("solfara -R");
  return tmux.WaitForText(kKeyPrompt) && tmux.WaitForKeyRead();
}

// A line typed during the sleep waits in the terminal, half typed; after the program the
// shell's own line editing (here the terminal's, for dash) must still reach all of it.
TEST(ShellTypeAhead, DashKeepsItsHalfTypedLineAfterWhatTheProgramOnlyPrints) {
  struct Case {
    const char* what;
    const char* line;
    const char* last_printed;
  } const kCases[] = {
      {"the option list", "sleep 1; solfara", " -L  PLAY ALL FILES IN LIST"},
      {"the not-configured message", "sleep 1; solfara -R",
       "PROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    dir.Write("SOLFARA.CFG", ConfigBytes("play", {}));  // a player and no entry
    TmuxSession tmux(dir.path(), 24, 80, Trace::kNone, kDash);
    tmux.RunLine(c.line);
    ASSERT_TRUE(tmux.WaitFor([&] { return FindInSession(tmux.shell(), "/bin/sleep").has_value(); }))
        << c.what;
    tmux.Type("echo abcX");
    ASSERT_TRUE(tmux.WaitForText(c.last_printed, 20s)) << c.what << "\n" << tmux.Screen();
    ASSERT_TRUE(tmux.WaitFor([&] { return !tmux.FindProgram(); })) << c.what;
    tmux.Press({"BSpace", "Enter"});
    ASSERT_TRUE(tmux.WaitFor([&] { return RowOf(tmux.Rows(), "abc") != 0; })) << c.what << "\n"
                                                                              << tmux.Screen();
    EXPECT_EQ(RowOf(tmux.Rows(), "abcX"), 0) << c.what << "\n" << tmux.Screen();
  }
}

// Stopped at the key prompt and brought back with fg: the shell's lines stay, the prompt
// comes again below them, and the key leaves the shell's next prompt on the row after it.
TEST(ShellKeyPrompt, AfterAStopAndFgThePromptComesAgainBelowTheShellsLines) {
  struct Shell {
    const char* name;
    std::vector<std::string> command;
    const char* stopped;  // in the job line the shell prints
  } const kShells[] = {{"bash", kBash, "Stopped"}, {"zsh", kZsh, "suspended"}};
  for (const Shell& shell : kShells) {
    for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
      const std::string what = std::string(shell.name) + " " + ::sigabbrev_np(stop);
      TempDir dir;
      ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);  // a failure report
      TmuxSession tmux(dir.path(), 24, 80, Trace::kNone, shell.command);
      ASSERT_TRUE(AtTheKeyPrompt(tmux)) << what << "\n" << tmux.Screen();
      const std::optional<pid_t> program = tmux.FindProgram();
      ASSERT_TRUE(program.has_value()) << what;
      ::kill(*program, stop);
      // The job line, then the shell's prompt; the program waits, stopped.
      ASSERT_TRUE(tmux.WaitFor([&] {
        const std::vector<std::string> rows = tmux.Rows();
        const auto [row, column] = tmux.Cursor();
        return tmux.Screen().find(shell.stopped) != std::string::npos && column == 5 &&
               rows[row - 1] == "sh>";
      })) << what
          << "\n"
          << tmux.Screen();
      tmux.RunLine("fg");
      ASSERT_TRUE(tmux.WaitFor([&] { return RowsStartingWith(tmux.Rows(), kKeyPrompt) == 2; }))
          << what << "\n"
          << tmux.Screen();
      ASSERT_TRUE(tmux.WaitForKeyRead()) << what;
      tmux.Type("x");
      ASSERT_TRUE(tmux.WaitForShell()) << what << "\n" << tmux.Screen();
      const std::vector<std::string> rows = tmux.Rows();
      int first = 0;
      int again = 0;
      int job_line = 0;
      int fg_line = 0;
      for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
        const std::string& text = rows[row - 1];
        if (first == 0 && text.rfind(kKeyPrompt, 0) == 0) first = row;
        if (text == kKeyPrompt) again = row;
        if (job_line == 0 && text.find(shell.stopped) != std::string::npos) job_line = row;
        if (text == "sh> fg") fg_line = row;
      }
      ASSERT_NE(first, 0) << what << "\n" << tmux.Screen();
      EXPECT_LE(first, job_line) << what << "\n" << tmux.Screen();
      EXPECT_LT(job_line, fg_line) << what << "\n" << tmux.Screen();
      EXPECT_LT(fg_line, again) << what << "\n" << tmux.Screen();
      EXPECT_EQ(tmux.Cursor(), std::make_pair(again + 1, 5)) << what << "\n" << tmux.Screen();
      EXPECT_EQ(rows[again], "sh>") << what << "\n" << tmux.Screen();
      EXPECT_TRUE(tmux.InNormalState()) << what;
    }
  }
}

// Terminals send UTF-8 whatever the locale says: the key prompt takes all of a character's
// bytes, and the shell's next command runs as typed.
TEST(ShellKeyPrompt, ACharacterOfSeveralBytesUnderLangCIsOneKey) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);
  std::vector<std::string> shell = {"env", "LANG=C", "LC_ALL=C"};
  shell.insert(shell.end(), kBash.begin(), kBash.end());
  TmuxSession tmux(dir.path(), 24, 80, Trace::kNone, shell);
  ASSERT_TRUE(AtTheKeyPrompt(tmux)) << tmux.Screen();
  tmux.SendBytes("\xc3\xa9");  // é
  ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
  tmux.RunLine("echo ra''n");
  ASSERT_TRUE(tmux.WaitFor([&] { return RowOf(tmux.Rows(), "ran") != 0; })) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("command not found"), std::string::npos) << tmux.Screen();
}

// What terminals send as one key at the key prompt is taken whole, and no byte of it reaches
// the shell; mouse and focus reports, which a program may have left on, are no key and are dropped
// whole (a press and its release alike), so a key typed after them ends the prompt. The
// shell's next command then runs as typed.
TEST(ShellKeyPrompt, EachKeyIsTakenWholeAndTheNextCommandRunsInEveryShell) {
  const struct {
    const char* name;
    std::vector<std::string> command;
  } kShells[] = {{"bash", kBash}, {"zsh", kZsh}, {"dash", kDash}};
  const struct {
    const char* what;
    std::string bytes;
  } kKeys[] = {
      {"Alt+\u00e9", "\x1b\xc3\xa9"},
      {"Alt+\u20ac", "\x1b\xe2\x82\xac"},
      {"Alt+U+1F600", "\x1b\xf0\x9f\x98\x80"},
      {"an X10 mouse press and release, then a key", "\x1b[M !!\x1b[M#!!x"},
      {"an SGR mouse press and release, then a key", "\x1b[<0;1;1M\x1b[<0;1;1mx"},
      {"focus reports out and in, then a key", "\x1b[O\x1b[Ix"},
      {"a bracketed paste of a line", "\x1b[200~touch pasted\r\x1b[201~"},
  };
  for (const auto& shell : kShells) {
    for (const auto& key : kKeys) {
      const std::string what = std::string(shell.name) + ", " + key.what;
      TempDir dir;
      ASSERT_EQ(::mkdir(dir.File("SOLFARA.CFG").c_str(), 0755), 0);  // a failure report
      TmuxSession tmux(dir.path(), 24, 80, Trace::kNone, shell.command);
      ASSERT_TRUE(AtTheKeyPrompt(tmux)) << what << "\n" << tmux.Screen();
      tmux.SendBytes(key.bytes);
      if (!tmux.WaitForShell()) {
        ADD_FAILURE() << what << ": the key did not end the prompt\n" << tmux.Screen();
        continue;
      }
      tmux.RunLine("echo ne''xt");
      if (!tmux.WaitFor([&] { return RowOf(tmux.Rows(), "next") != 0; })) {
        ADD_FAILURE() << what << ": the command did not run\n" << tmux.Screen();
        continue;
      }
      // Nothing came before the command typed, nor ran.
      EXPECT_NE(RowOf(tmux.Rows(), "sh> echo ne''xt"), 0) << what << "\n" << tmux.Screen();
      EXPECT_EQ(tmux.Screen().find("not found"), std::string::npos) << what << "\n"
                                                                    << tmux.Screen();
      EXPECT_FALSE(dir.Exists("pasted")) << what;
    }
  }
}

// setsid without -c: the terminal is the program's standard handles but not its controlling
// terminal, so no job control takes it away. The dialogue draws and reads keys raw.
TEST(ShellSetsid, WithoutAControllingTerminalTheDialogueSavesAndCtrlCBreaksItOff) {
  TempDir dir;
  TmuxSession tmux(dir.path(), 24, 80);
  // -w: setsid waits for the program, so that the shell reads nothing meanwhile.
  tmux.RunLine("setsid -w solfara -C");
  ASSERT_TRUE(tmux.WaitForText(".VOC FILE PLAYER (AND PATH?) ?")) << tmux.Screen();
  tmux.Type("play");
  tmux.Press({"Enter"});
  ASSERT_TRUE(tmux.WaitForText(".VOC FILE NUMBER  1 ")) << tmux.Screen();
  tmux.Type("A.VOC");
  tmux.Press({"Enter", "Enter"});
  ASSERT_TRUE(tmux.WaitForShell()) << tmux.Screen();
  const std::string saved = ConfigBytes("play", {"A.VOC"});
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), saved);
  EXPECT_TRUE(tmux.InNormalState());

  tmux.RunLine("setsid -w solfara -C");
  // The first dialogue's question is still on the screen, above the command lines: the
  // second's is there once the program has cleared the screen, command lines and all.
  ASSERT_TRUE(tmux.WaitFor([&] {
    const std::string screen = tmux.Screen();
    return screen.find("sh> setsid") == std::string::npos &&
           screen.find(".VOC FILE PLAYER (AND PATH?) ?") != std::string::npos;
  })) << tmux.Screen();
  // In a session of its own the program is not the shell's: its raw mode says it reads keys.
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.Raw(); })) << tmux.Screen();
  tmux.Type("other");
  tmux.Press({"C-c"});
  ASSERT_TRUE(tmux.WaitForText("other*Break*")) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitForText(kKeyPrompt)) << tmux.Screen();
  // The key prompt throws away what was typed before it: press until the program is gone.
  ASSERT_TRUE(tmux.WaitFor([&] {
    tmux.Type("x");
    return tmux.Screen().rfind("sh>") > tmux.Screen().rfind(kKeyPrompt);
  })) << tmux.Screen();
  EXPECT_EQ(dir.Read("SOLFARA.CFG"), saved);
}

}  // namespace
}  // namespace solfara::e2e
