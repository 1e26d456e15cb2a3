// Runs the built program in a real terminal emulator (libvterm) on a
// pseudo-terminal, or through pipes and files, and waits for what it shows.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_bytes.h"

struct VTerm;
struct VTermScreen;

namespace solfara::e2e {

/// Whether the tests and the program are built with AddressSanitizer, whose runtime reserves
/// terabytes of address space at its start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct RunOptions {
  std::vector<std::string> args;           // after the program name
  std::string directory;                   // the working directory
  std::vector<std::string> environment;    // added to a small fixed environment
  std::optional<std::string> stdin_file;   // standard input from this file instead of the terminal
  std::optional<int> stdin_fd;             // standard input from this handle (a pipe) instead
  std::optional<std::string> stdout_file;  // standard output to this file instead of the terminal
  bool answer_cursor_reports = true;       // false: a terminal that never answers ESC [ 6 n
  std::chrono::milliseconds answer_delay{0};  // a terminal that answers only this late
  bool unprivileged = false;                  // run as the user nobody when started as root
  std::optional<long> file_size_limit;        // RLIMIT_FSIZE in bytes
  std::optional<long> core_size_limit;        // RLIMIT_CORE in bytes
  std::optional<long> address_space_limit;    // RLIMIT_AS in bytes, set just before the exec
  std::vector<int> closed;                    // standard handles the program starts without
  std::vector<std::string> wrapper;           // runs the program through this (strace, a shell)
  std::vector<std::string> command;           // runs this instead of the program (a shell)
  // The program in a process group of its own, the terminal's foreground one, below a parent
  // that only waits: a stop really stops it, as a job's, and nothing takes the terminal meanwhile.
  bool own_group = false;
};

class TempDir;

/// The program run with these arguments in the folder.
RunOptions Options(const TempDir& dir, std::vector<std::string> args);

/// Whether a run with unprivileged set really runs without root's rights.
bool CanDropPrivileges();

class PtyTerminal {
 public:
  PtyTerminal(int rows, int columns);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  /// Feeds bytes to the emulator as if an earlier program had printed them.
  void Show(std::string_view bytes);
  /// Starts the program on the terminal.
  void Start(const RunOptions& options);
  /// Starts the dialogue (-C) in the folder and waits for its first question.
  bool StartDialogue(const TempDir& dir);
  /// Types bytes at the keyboard.
  void Type(std::string_view bytes);
  /// Waits until the condition holds or the deadline passes; pumps the terminal meanwhile.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));
  /// Waits for the text to appear anywhere on the screen.
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds deadline = std::chrono::seconds(10));
  /// Waits for the text in what the terminal got from the offset in Output() on: what came
  /// after a point, where the screen still shows lines from before it (a command line the
  /// shell echoed, which may hold any text of the checkout's path).
  bool WaitForOutput(const std::string& text, std::size_t from,
                     std::chrono::milliseconds deadline = std::chrono::seconds(10));
  /// Waits for the program to end; its exit status, or nothing at the deadline.
  std::optional<int> WaitExit(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  /// Presses a key again and again until the program ends (a key pressed while the
  /// program still discards type-ahead is lost, as it is for a user).
  std::optional<int> PressUntilExit(const std::string& key,
                                    std::chrono::milliseconds deadline = std::chrono::seconds(10));
  /// Changes the window size, as a user dragging the window would.
  void Resize(int rows, int columns);
  /// Sends a signal to the program.
  void Signal(int signal_number);
  /// Closes the terminal, as closing its window would: its session gets SIGHUP.
  void Hangup();
  /// The process of the terminal's session started from the program's file, if one runs.
  std::optional<pid_t> FindProgram() const;
  /// A process of the terminal's session started from the file (/bin/sleep), if one runs.
  std::optional<pid_t> FindRunning(const std::string& executable) const;
  /// Waits until that process waits for a key with the terminal in raw mode, no signal waiting.
  bool WaitForKeyRead(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  /// Whether it does so now.
  bool WaitsForKey() const;
  /// Whether the program's process, found before, does so now.
  bool WaitsForKey(pid_t program) const;
  /// The bytes typed that the program has not read yet.
  int UnreadInput() const;
  /// The bytes the program has read so far, from any file (rchar); 0 when none runs.
  long long BytesRead() const;
  /// The state letter of that process in /proc (S sleeping, T stopped, ...), or 0 when none runs.
  char ProgramState() const;
  /// Whether that process is stopped as a whole (WhollyStopped); false when none runs.
  bool ProgramStopped() const;

  std::string Row(int row) const;  // 1-based, trailing blanks removed
  std::string Screen() const;      // every row, joined by newlines
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursor_visible_; }
  int Bells() const { return bells_; }
  /// From now on answers the program's questions only this late, as a link grown slow.
  void AnswerLate(std::chrono::milliseconds delay) { answer_delay_ = delay; }
  /// Whether an answer is still to be sent.
  bool AnswersPending() const { return !late_answers_.empty(); }
  /// The terminal's modes as the program left them.
  termios Modes() const;
  /// Sets the terminal's modes, as stty would before the program starts.
  void SetModes(const termios& modes);
  /// Every byte the program wrote to the terminal.
  const std::string& Output() const { return output_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  /// Whether the terminal scrolls the whole screen and wraps long lines, as a shell expects.
  bool InNormalState();

 private:
  /// Feeds the emulator what the program wrote, waiting up to the time for it; whether any came.
  bool Pump(int timeout_ms);
  static int OnTermProp(int prop, void* value, void* user);
  static int OnBell(void* user);
  static void OnOutput(const char* bytes, std::size_t length, void* user);

  int rows_;
  int columns_;
  int master_ = -1;
  pid_t child_ = -1;
  std::optional<int> status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int bells_ = 0;
  bool answer_ = true;
  std::chrono::milliseconds answer_delay_{0};
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> late_answers_;
  std::string output_;
};

/// Starts an interactive shell on the terminal in the folder, with job control, no start-up
/// files and the prompt "sh> ", and waits for its prompt; the terminal as the options say,
/// and the shell the options' command (bash when none is named).
bool StartShell(PtyTerminal& term, const TempDir& dir, RunOptions terminal = {});

/// A command for that shell that waits, reading nothing, until the folder holds the file
/// "typed": keys typed meanwhile wait in the terminal for the commands after it.
std::string UntilTyped(const TempDir& dir);
/// Types the keys, lines each ended by CR, while the shell runs UntilTyped's command; once the
/// terminal holds all of them unread, makes the file, so that the commands after it start with
/// the keys typed ahead. False when the shell never got there or the keys never arrived.
bool TypeAhead(PtyTerminal& term, const TempDir& dir, const std::string& keys);

/// Starts the dialogue in the folder, answers the player question with "play" and waits for
/// the first entry's question.
bool AtTheFirstEntry(PtyTerminal& term, const TempDir& dir);

struct CursorMove {
  int row;
  int column;
  char next;  // the byte sent right after it
};

/// Every cursor position sequence (CUP) in the bytes.
std::vector<CursorMove> CursorMoves(const std::string& output);

/// A process of the session whose executable is the file (any file when empty), if one runs;
/// under the emulator, also one of the emulator running the file.
std::optional<pid_t> FindInSession(pid_t session, const std::string& executable);
/// The state letter of the process (R, S, T, ...), or NUL when it is gone.
char ProcessState(pid_t pid);
/// Whether every thread of the process is stopped: the stop is whole, and its parent is told of
/// it, only then. The emulator has a thread of its own besides the program's, which stops after
/// the program's own.
bool WhollyStopped(pid_t pid);
/// Whether a signal waits to be taken by the process (blocked, or not yet delivered).
bool SignalsWaiting(pid_t pid);
/// Whether the process sleeps in poll, as the program does when it waits for a key.
bool WaitsInPoll(pid_t pid);
/// The bytes the process has read so far, from any file (rchar); 0 when it is gone.
long long BytesReadBy(pid_t pid);

/// How often the bytes hold the text.
int Count(const std::string& bytes, const std::string& text);

/// Whether the program ended by itself with exit code 0.
bool ExitedWithZero(int status);
/// Whether two sets of terminal modes are the same where a program could have changed them.
bool SameModes(const termios& a, const termios& b);

/// The built program's path: each test program's own, in built_program.cpp.
std::string ProgramPath();
/// The emulator that runs the target's programs in a cross build (qemu and its options), or
/// nothing where they run as they are.
const std::vector<std::string>& Emulator();
/// Whether the programs run under an emulator.
bool Emulated();
/// The command that runs a built program with its arguments: through the emulator, if any.
std::vector<std::string> Runs(std::vector<std::string> argv);
/// The built program as a shell runs it, each word quoted: through the emulator, if any.
std::string ProgramLine();

struct Captured {
  int status = -1;
  std::string out;
};

/// Runs the program with no terminal at all (its own session), input from a file or /dev/null.
Captured RunWithoutTerminal(const RunOptions& options, const std::string& input = "");
/// Starts the program as RunWithoutTerminal does without waiting for it, input from the
/// options' file or /dev/null, output to the options' file or nowhere; its process.
pid_t StartWithoutTerminal(const RunOptions& options);
/// Waits for a process started so; its status.
int WaitForEnd(pid_t pid);

/// The name strace gives a system call of the program on the build's architecture, or "" where
/// it has none: arm64 has no open and no poll (the C library calls ppoll), and armhf's C
/// library calls statx where the others call newfstatat, and fcntl64 for fcntl.
std::string Call(const std::string& name);
/// The calls named so, apart by commas, those the architecture has, for strace's trace=.
std::string Calls(const std::vector<std::string>& names);
/// Why a test that traces or faults the program's calls with strace runs only where the program
/// runs as it is: under the emulator strace traces the emulator.
extern const char kStraceTracesTheEmulator[];

/// The strace options that trace the calls (named as on x86_64) and fcntl, each handle shown with
/// its path, into the file, with the faults injected.
std::vector<std::string> Strace(const std::string& trace_file, const std::string& calls,
                                const std::string& inject = "");
/// The text strace -xx spells with each byte as \xHH, made bytes again.
std::string Unhexed(std::string_view text);
/// The bytes of one write logged by strace -xx, or "" for a line that is no write.
std::string WrittenBy(const std::string& line);
/// The lines of an strace log from the program's first own call on (fcntl(0, F_GETFD)), so
/// that what a sanitizer runtime does before main is left out.
std::vector<std::string> OwnLines(const std::string& trace);
/// Where in an strace log the program made the call (named as on x86_64) itself on one of the
/// things named (a path, a part of one), counted from 1 over every call of that name as
/// strace's when= counts them, from its first own call (fcntl(0, F_GETFD)) on: what a sanitizer
/// runtime does (before main, or on pipes of its own) is left alone.
std::vector<int> OwnCalls(const std::string& trace, const std::string& call,
                          const std::vector<std::string>& on);

/// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  /// In the system's temporary folder, or below base.
  explicit TempDir(const std::string& base = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  /// Writes an executable shell script with the body.
  void WriteScript(const std::string& name, const std::string& body) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace solfara::e2e
