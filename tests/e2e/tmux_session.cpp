/*
 * Drives a shell inside a private tmux server, so that tests can type at it, read its screen and
 * look at its terminal. Every question or keystroke runs one tmux client through Tmux, which
 * reaches the server by the socket in the scratch directory; the wait functions repeat such
 * questions until they hold or time runs out. The process id of the shell and a descriptor of its
 * terminal, both taken once the window exists, are what program lookup and the raw-mode check
 * depend on. When writes are traced, a wrapper script records them in a scratch file that is read
 * back later.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace solfara::e2e {
namespace {

// The terminal type inside the window: tmux's own when its description is installed.
std::string InnerTerminal() {
  // Descriptions are filed under the first letter of their name, hence the "t" folder.
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    if (std::filesystem::exists(std::string(folder) + "/t/tmux-256color")) return "tmux-256color";
  }
  return "screen";
}

// The pointers lead into the caller's strings, so these must outlive the result and stay
// unchanged. The closing null is what exec needs to find the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

// Returns only once the prompt "sh> " stands ready. A shell passed in must show that prompt too,
// otherwise the wait runs out and this throws.
TmuxSession::TmuxSession(const std::string& directory, int rows, int columns, Trace trace,
                         std::vector<std::string> shell)
    : socket_(scratch_.File("socket")) {
  if (shell.empty()) shell = {"bash", "--norc", "--noprofile", "-i"};
  std::filesystem::create_directory(scratch_.File("bin"));
  // The scratch bin folder comes first, so that the command solfara finds the wrapper written
  // below.
  environment_ = {"PATH=" + scratch_.File("bin") + ":/usr/local/bin:/usr/bin:/bin",
                  "HOME=" + scratch_.path(), "LANG=C.UTF-8", "TERM=xterm", "SHELL=/bin/bash"};
  scratch_.Write("tmux.conf",
                 "set -g status off\nset -g default-terminal " + InnerTerminal() + "\n");
  if (trace == Trace::kWrites) {
    // The append option (-A) keeps the writes of earlier runs when the program is started again in
    // the same session. The large string limit keeps long writes from being cut short, and -xx
    // gives every byte in hex.
    scratch_.WriteScript("bin/solfara",
                         "exec strace -f -qq -xx -s 65536 -e trace=write -e "
                         "signal=SIGWINCH -A -o '" +
                             scratch_.File("trace") + "' " + ProgramLine() + " \"$@\"\n");
  } else {
    scratch_.WriteScript("bin/solfara", "exec " + ProgramLine() + " \"$@\"\n");
  }
  // The shell last, as the window's command.
  std::vector<std::string> start = {"-f",          scratch_.File("tmux.conf"),
                                    "new-session", "-d",
                                    "-x",          std::to_string(columns),
                                    "-y",          std::to_string(rows),
                                    "-c",          directory,
                                    "-e",          "PS1=sh> ",
                                    "-e",          "HISTFILE=/dev/null",
                                    "-e",          "PROMPT_COMMAND="};
  start.insert(start.end(), shell.begin(), shell.end());
  Tmux(start);
  shell_ = static_cast<pid_t>(std::stol(Display("#{pane_pid}")));
  // O_NOCTTY keeps the window's terminal from becoming the controlling terminal of the test
  // process.
  tty_ = ::open(Display("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (!WaitForShell()) throw std::runtime_error("no shell prompt in tmux:\n" + Screen());
}

TmuxSession::~TmuxSession() {
  try {
    Tmux({"kill-server"});
  } catch (const std::exception&) {  // the server has gone already
  }
  if (tty_ >= 0) ::close(tty_);
  // The hang-up ends the shell and its jobs; whatever outlives a generous wait is killed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Each pass looks again and ends when no process is left in the session. Past the deadline it
  // kills the one it found, so several survivors go one after the other.
  while (const std::optional<pid_t> left = FindInSession(shell_, "")) {
    if (std::chrono::steady_clock::now() >= end) ::kill(*left, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs one tmux command to its end and returns what it printed. Any exit other than zero throws
// with tmux's own error text, so callers need not check for failure.
std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = environment_;
  const std::string errors = scratch_.File("tmux.err");
  int out[2];
  // Both ends close at exec, but the copy that dup2 puts on descriptor 1 stays open for tmux.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(out[1], 1);
    // Errors go to a file of their own, so they never mix with the output that callers parse.
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::execvpe(argv[0].c_str(), Pointers(argv).data(), Pointers(env).data());
    // Reached only when exec fails. _exit leaves the buffers and exit handlers inherited from the
    // test process alone, and the 127 makes the parent throw.
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // The pipe is emptied before the child is waited for: a child with more output than the pipe
  // holds would otherwise block and never exit.
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ExitedWithZero(status)) {
    throw std::runtime_error("tmux " + args.front() + " failed: " + scratch_.Read("tmux.err"));
  }
  return text;
}

std::string TmuxSession::Display(const std::string& format) const {
  std::string text = Tmux({"display-message", "-p", format});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void TmuxSession::Type(const std::string& text) {
  // tmux ends a command at an argument that ends in ";" unless the ";" is escaped.
  const bool ends_command = !text.empty() && text.back() == ';';
  // With -l the text is sent as characters, not looked up as key names, and "--" lets it begin
  // with a dash. "ls;" goes out as "ls\;" and arrives as "ls;".
  Tmux({"send-keys", "-l", "--", ends_command ? text.substr(0, text.size() - 1) + "\\;" : text});
}

// Takes tmux key names such as Enter, which Type would send letter by letter.
void TmuxSession::Press(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-H"};
  for (const char c : bytes) {
    char hex[3];
    // Without the cast, a byte such as 0xc3 could be a negative char, print as ffffffc3 and be cut
    // to "ff" by the three-byte buffer.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.emplace_back(hex);
  }
  Tmux(args);
}

void TmuxSession::RunLine(const std::string& line) {
  Type(line);
  Press({"Enter"});
}

void TmuxSession::Resize(int rows, int columns) {
  // This sets the window's window-size option to manual, so that no client changes the size
  // back. (Set in the configuration before the first session, tmux 3.3a exits at once.)
  Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// Trailing spaces are dropped, so a waiting prompt reads "sh>". Blank rows stay as empty strings,
// which keeps index + 1 equal to the row number.
std::vector<std::string> TmuxSession::Rows() const {
  std::vector<std::string> rows;
  std::istringstream lines(Tmux({"capture-pane", "-p"}));
  for (std::string row; std::getline(lines, row);) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

std::string TmuxSession::Screen() const {
  std::string all;
  for (const std::string& row : Rows()) all += row + "\n";
  return all;
}

std::pair<int, int> TmuxSession::Cursor() const {
  std::istringstream position(Display("#{cursor_y} #{cursor_x}"));
  int row = 0;
  int column = 0;
  position >> row >> column;
  // tmux counts from 0 and the tests from 1: "0 4" becomes row 1, column 5.
  return {row + 1, column + 1};
}

bool TmuxSession::Rang() const {
  return Display("#{window_bell_flag}") == "1";
}

std::string TmuxSession::TerminalState() const {
  std::istringstream values(Display(
      "#{scroll_region_upper} #{scroll_region_lower} #{wrap_flag} #{cursor_flag} #{pane_height}"));
  int upper = 0;
  int lower = 0;
  int wrap = 0;
  int cursor = 0;
  int height = 0;
  values >> upper >> lower >> wrap >> cursor >> height;
  // The region limits count from 0, so in a window of 24 rows 0 and 23 mean that all of it
  // scrolls.
  return (upper == 0 && lower == height - 1 ? std::string("whole window scrolls")
                                            : "scroll region rows " + std::to_string(upper + 1) +
                                                  " to " + std::to_string(lower + 1)) +
         (wrap == 1 ? ", auto-wrap on" : ", auto-wrap off") +
         (cursor == 1 ? ", cursor shown" : ", cursor hidden");
}

bool TmuxSession::InNormalState() const {
  return TerminalState() == "whole window scrolls, auto-wrap on, cursor shown";
}

bool TmuxSession::WaitFor(const std::function<bool()>& condition,
                          std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // The condition is tested before the clock, so it gets at least one try even with a deadline
    // of zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds deadline) const {
  return WaitFor([&] { return Screen().find(text) != std::string::npos; }, deadline);
}

bool TmuxSession::WaitForShell(std::chrono::milliseconds deadline) const {
  return WaitFor(
      [&] {
        if (FindProgram()) return false;
        const auto [row, column] = Cursor();
        const std::vector<std::string> rows = Rows();
        // The prompt "sh> " is four characters long, so an empty command line has the cursor in
        // column 5. The row is compared with the size first, because the capture is a separate
        // call and may hold fewer rows.
        return column == 5 && row <= static_cast<int>(rows.size()) && rows[row - 1] == "sh>";
      },
      deadline);
}

bool TmuxSession::WaitForKeyRead(std::chrono::milliseconds deadline) const {
  return WaitFor(
      [&] {
        const std::optional<pid_t> pid = FindProgram();
        // All three must hold in the same pass: the program exists, the terminal is out of line
        // mode, and the program is waiting in poll. Keys sent earlier could meet a terminal still
        // in line mode.
        return pid && Raw() && WaitsInPoll(*pid);
      },
      deadline);
}

bool TmuxSession::Raw() const {
  termios modes{};
  // A terminal that cannot be queried counts as not raw, so a wait goes on instead of succeeding
  // by mistake.
  return ::tcgetattr(tty_, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
}

std::optional<pid_t> TmuxSession::FindProgram() const {
  return FindInSession(shell_, ProgramPath());
}

// Joins the writes of all traced runs in the order of the trace.
std::string TmuxSession::Written() const {
  std::istringstream lines(scratch_.Read("trace"));
  std::string bytes;
  for (std::string line; std::getline(lines, line);) bytes += WrittenBy(line);
  return bytes;
}

int TmuxSession::SignalsReceived(const std::string& name) const {
  // The space after the name keeps a longer name with the same beginning from being counted. The
  // wrapper records SIGWINCH only, so other signals give 0.
  return Count(scratch_.Read("trace"), "--- " + name + " ");
}

// The whole row must equal the text, and the first match wins. Rows count from 1, which leaves 0
// to mean not found.
int RowOf(const std::vector<std::string>& rows, const std::string& text) {
  const auto at = std::find(rows.begin(), rows.end(), text);
  return at == rows.end() ? 0 : static_cast<int>(at - rows.begin()) + 1;
}

}  // namespace solfara::e2e
