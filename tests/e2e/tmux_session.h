// An interactive shell in a window of a private tmux server, driven as a user at a real
// terminal would drive it: keys typed, the window resized, the screen read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_terminal.h"

namespace solfara::e2e {

/// What the command `solfara` on the shell's PATH runs.
enum class Trace {
  kNone,    // the program itself, so that job control acts on it
  kWrites,  // the program under strace, its writes and the signals it gets logged
};

class TmuxSession {
 public:
  /// Starts a server of its own and, in a window of the size, the shell in the folder with the
  /// prompt "sh> " and no start-up files (bash when none is named); waits for the prompt.
  TmuxSession(const std::string& directory, int rows, int columns, Trace trace = Trace::kNone,
              std::vector<std::string> shell = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// Types the text as it stands.
  void Type(const std::string& text);
  /// Presses keys by their tmux names (Enter, Left, C-j).
  void Press(const std::vector<std::string>& keys);
  /// Sends the bytes to the shell's terminal as they are, as a terminal sends a key sequence.
  void SendBytes(std::string_view bytes);
  /// Types the command line and Enter.
  void RunLine(const std::string& line);
  /// Resizes the window, as a user dragging it would.
  void Resize(int rows, int columns);

  /// The window's rows, trailing blanks removed.
  std::vector<std::string> Rows() const;
  /// Every row, joined by newlines.
  std::string Screen() const;
  /// The cursor's row and column, counted from 1.
  std::pair<int, int> Cursor() const;
  /// Whether the window has rung its bell since the session started.
  bool Rang() const;
  /// Whether the terminal scrolls the whole window, wraps long lines and shows the cursor,
  /// as a shell expects.
  bool InNormalState() const;
  /// The terminal's scroll region, auto-wrap and cursor, in words.
  std::string TerminalState() const;

  /// Waits until the condition holds or the deadline passes, looking every 10 ms.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  /// Waits until no program runs and the shell waits at an empty prompt.
  bool WaitForShell(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  /// Waits until the program waits for a key with the terminal in raw mode.
  bool WaitForKeyRead(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  /// Whether the terminal is in raw mode, as a program reading keys one by one sets it.
  bool Raw() const;

  /// The program's process in the shell's session, if one runs.
  std::optional<pid_t> FindProgram() const;
  /// The shell's process; it leads the session.
  pid_t shell() const { return shell_; }

  /// Every byte the traced program and its children wrote, in order (Trace::kWrites).
  std::string Written() const;
  /// How often the traced program was sent the signal, by its name (SIGWINCH).
  int SignalsReceived(const std::string& name) const;

 private:
  std::string Tmux(const std::vector<std::string>& args) const;
  std::string Display(const std::string& format) const;

  TempDir scratch_;
  std::string socket_;
  std::vector<std::string> environment_;
  pid_t shell_ = -1;
  int tty_ = -1;
};

/// The first row, counted from 1, that reads the text; 0 when none does.
int RowOf(const std::vector<std::string>& rows, const std::string& text);

}  // namespace solfara::e2e
