#include "pty_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "platform/cp437.h"

namespace solfara::e2e {
namespace {

// The child gets these four variables and what the test adds, and nothing from the environment of
// the test itself, so results do not depend on who runs it.
std::vector<std::string> Environment(const RunOptions& options) {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm", "HOME=/tmp",
                                  "LANG=C.UTF-8"};
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  // "NAME=value" sets or replaces a variable; a bare "NAME" removes it. The last word on each
  // name counts, so they are gone through from the end, once (there may be very many).
  std::unordered_set<std::string> named;
  std::vector<std::string> kept;
  for (auto e = env.rbegin(); e != env.rend(); ++e) {
    // The name is recorded before the test for '=', so that a bare name also hides earlier
    // settings. With TERM=xterm followed by TERM, the bare word comes first from the end and is
    // not kept, and TERM=xterm is then already named and dropped.
    if (named.insert(e->substr(0, e->find('='))).second && e->find('=') != std::string::npos) {
      kept.push_back(*e);
    }
  }
  // kept was filled from the end, so it is turned round to restore the original order.
  return {kept.rbegin(), kept.rend()};
}

// The pointers lead into the strings themselves, so the vector must outlive them and must not
// change afterwards. The null at the end is what exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// The program as another user can run it: the build folder may sit in a private checkout
// (a home folder, a mktemp -d), so an unprivileged run gets its own copy in a folder
// everyone may enter. Made once, before any fork.
const std::string& ReachableProgramPath() {
  // Static, so the folder and the copy last until the test process ends. The language makes the
  // first call build them once, even when several threads arrive together.
  static const TempDir folder;
  static const std::string path = [] {
    std::string copy = folder.File("solfara");
    std::filesystem::copy_file(ProgramPath(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    return copy;
  }();
  return path;
}

std::string ProgramFor(const RunOptions& options) {
  return options.unprivileged ? ReachableProgramPath() : ProgramPath();
}

// What a child needs to start the program, made before the fork: after a fork in a process
// with threads only system calls are safe, since another thread may hold a lock of the
// allocator (a sanitizer's allocator has no fork handlers).
struct Launch {
  // A command replaces everything. Otherwise the order is wrapper, emulator, program, arguments,
  // so that a wrapper such as strace starts the emulator, which starts the program.
  Launch(const RunOptions& options, const std::string& program) {
    argv = options.command;
    if (argv.empty()) {
      argv = options.wrapper;
      for (const std::string& word : Runs({program})) argv.push_back(word);
      for (const std::string& a : options.args) argv.push_back(a);
    }
    env = Environment(options);
    // Taken once argv and env are complete, since adding a word could move the strings. For the
    // same reason a Launch is not to be copied: the copy's pointers would still lead into the
    // first one.
    argv_pointers = Pointers(argv);
    env_pointers = Pointers(env);
    // Empty steps are skipped, so "/tmp//a" becomes "tmp" and "a"; the leading slash is handled by
    // EnterDirectory.
    std::stringstream split(options.directory);
    for (std::string step; std::getline(split, step, '/');) {
      if (!step.empty()) steps.push_back(step);
    }
    // Without root rights the test is an unprivileged user already and there is nothing to drop.
    // The user is looked up here because getpwnam may allocate memory, which the child must not
    // do.
    if (options.unprivileged && ::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      drop = true;
      known = nobody != nullptr;
      if (known) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
      }
    }
  }
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::vector<char*> argv_pointers;
  std::vector<char*> env_pointers;
  std::vector<std::string> steps;  // the directory, one step at a time when it is too long
  bool drop = false;               // to the user nobody
  bool known = false;              // nobody exists
  uid_t uid = 0;
  gid_t gid = 0;
};

// The directory, one step at a time when its path is longer than a path may be.
bool EnterDirectory(const RunOptions& options, const Launch& launch) {
  // The whole path is tried first, and only ENAMETOOLONG leads to the single steps; a folder that
  // is missing or locked fails at once. The caller makes sure the path is not empty, as front()
  // needs a character.
  if (::chdir(options.directory.c_str()) == 0) return true;
  if (errno != ENAMETOOLONG) return false;
  if (options.directory.front() == '/' && ::chdir("/") != 0) return false;
  for (const std::string& step : launch.steps) {
    if (::chdir(step.c_str()) != 0) return false;
  }
  return true;
}

// Runs in the child and leaves by exec or _exit. The codes tell where it failed: 126 for a file or
// the folder, 125 for the change of user, 127 for exec. The files are opened before the folder is
// entered, so relative names count from the test's own folder, and both happen before the rights
// are dropped.
[[noreturn]] void ExecProgram(const RunOptions& options, const Launch& launch) {
  // Closing comes first, so a file opened below may get the freed number. It is then closed after
  // the duplication, which leaves that handle closed: with 0 closed, stdin_file opens as 0, dup2
  // changes nothing and close shuts it.
  for (const int fd : options.closed) ::close(fd);
  if (options.stdin_fd) ::dup2(*options.stdin_fd, 0);
  if (options.stdin_file) {
    const int in = ::open(options.stdin_file->c_str(), O_RDONLY);
    if (in < 0) _exit(126);
    ::dup2(in, 0);
    ::close(in);
  }
  if (options.stdout_file) {
    const int out = ::open(options.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) _exit(126);
    ::dup2(out, 1);
    ::close(out);
  }
  if (!options.directory.empty() && !EnterDirectory(options, launch)) _exit(126);
  // Sets the soft and the hard limit to the same value, so an unprivileged program cannot raise it
  // again. An unset option keeps the inherited limit.
  const auto limit = [](auto resource, const std::optional<long>& bytes) {
    if (!bytes) return;
    const rlimit both{static_cast<rlim_t>(*bytes), static_cast<rlim_t>(*bytes)};
    ::setrlimit(resource, &both);
  };
  limit(RLIMIT_FSIZE, options.file_size_limit);
  limit(RLIMIT_CORE, options.core_size_limit);
  limit(RLIMIT_AS, options.address_space_limit);
  // The groups go before the user, because after setuid the process no longer has the right to
  // change them. A missing user nobody ends the child rather than running the program as root.
  if (launch.drop && (!launch.known || ::setgroups(0, nullptr) != 0 || ::setgid(launch.gid) != 0 ||
                      ::setuid(launch.uid) != 0)) {
    _exit(125);
  }
  ::signal(SIGPIPE, SIG_DFL);
  ::execvpe(launch.argv_pointers[0], launch.argv_pointers.data(), launch.env_pointers.data());
  _exit(127);
}

// The program in a group of its own in the foreground, this process its parent, which waits
// for its end and ends as it did.
[[noreturn]] void RunInOwnGroup(const RunOptions& options, const Launch& launch) {
  // This process stays the session's leader and the child that WaitExit waits for, while its own
  // child becomes the program.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    // Taking the foreground from the background would stop the group: SIGTTOU waits meanwhile.
    sigset_t ttou;
    sigset_t before;
    ::sigemptyset(&ttou);
    ::sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    // The signal mask survives exec, so it is put back right after this call; the program would
    // otherwise start with SIGTTOU blocked.
    if (::tcsetpgrp(0, ::getpid()) != 0) _exit(126);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ExecProgram(options, launch);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Ending by the same signal, with its default action, lets the test see WIFSIGNALED and the
  // signal number as if it had started the program directly.
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  // 125 is left for a signal whose default action did not end this process.
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

}  // namespace

RunOptions Options(const TempDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  options.directory = dir.path();
  return options;
}

// The words come from a build setting, split at white space, so a path with a blank in it cannot
// be given. An empty setting means the program runs natively.
const std::vector<std::string>& Emulator() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> split;
    std::istringstream line(SOLFARA_EMULATOR);
    for (std::string word; line >> word;) split.push_back(word);
    return split;
  }();
  return words;
}

bool Emulated() {
  return !Emulator().empty();
}

// Puts the emulator's words in front; natively there are none and argv comes back unchanged.
std::vector<std::string> Runs(std::vector<std::string> argv) {
  argv.insert(argv.begin(), Emulator().begin(), Emulator().end());
  return argv;
}

std::string ProgramLine() {
  std::string line;
  for (const std::string& word : Runs({ProgramPath()})) {
    std::string quoted;
    // A quote inside a word closes the quoted part, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'. The shell then reads each word back unchanged.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += (line.empty() ? "'" : " '") + quoted + "'";
  }
  return line;
}

// The exit code has a meaning only after a normal exit, so an end by signal is sorted out first.
bool ExitedWithZero(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Compares the four flag words; the control characters and the speeds are left out.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

// True also for an ordinary user, for whom Launch drops nothing.
bool CanDropPrivileges() {
  return ::geteuid() != 0 || ::getpwnam("nobody") != nullptr;
}

PtyTerminal::PtyTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  // O_NOCTTY keeps the test from getting this as its own controlling terminal. O_CLOEXEC keeps
  // started programs from holding the master side open, which would defeat Hangup.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // One table serves all terminals; the this pointer handed over with it tells the callbacks which
  // terminal they belong to.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    return OnTermProp(static_cast<int>(prop), value, user);
  };
  callbacks.bell = OnBell;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_output_set_callback(vt_, OnOutput, this);
  // The reset comes after the callbacks are set, so the initial state of the cursor that it
  // announces reaches OnTermProp.
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  // Once status_ is set the child has been reaped and its number may belong to another process, so
  // it must not be killed then.
  if (child_ > 0 && !status_) {
    ::kill(child_, SIGKILL);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
  vterm_free(vt_);
}

int PtyTerminal::OnTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    self->cursor_visible_ = static_cast<VTermValue*>(value)->boolean != 0;
  }
  return 1;
}

int PtyTerminal::OnBell(void* user) {
  ++static_cast<PtyTerminal*>(user)->bells_;
  return 1;
}

void PtyTerminal::OnOutput(const char* bytes, std::size_t length, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  if (!self->answer_) return;
  // A delayed answer is stored with the time it falls due, and Pump sends it. It therefore leaves
  // only while the test is waiting for something.
  if (self->answer_delay_.count() > 0) {
    self->late_answers_.emplace_back(std::chrono::steady_clock::now() + self->answer_delay_,
                                     std::string(bytes, length));
    return;
  }
  // The emulator answers the program's questions (the cursor report) on the keyboard side.
  std::size_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(self->master_, bytes + written, length - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

// Goes straight to the emulated screen and not through the pseudo-terminal, so it sets the scene
// without appearing in Output().
void PtyTerminal::Show(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void PtyTerminal::Start(const RunOptions& options) {
  answer_ = options.answer_cursor_reports;
  answer_delay_ = options.answer_delay;
  const Launch launch(options, ProgramFor(options));
  // ptsname_r: terminals may be started from several threads at once.
  char slave_name[128] = {};
  if (::ptsname_r(master_, slave_name, sizeof slave_name) != 0) {
    throw std::runtime_error("no pseudo-terminal name");
  }
  const std::string slave_path = slave_name;
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  // setsid comes first, because only a session leader without a terminal can take one as its
  // controlling terminal. That makes child_ the number of the session too, which FindProgram
  // relies on.
  if (child_ == 0) {
    ::setsid();
    const int slave = ::open(slave_path.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    // If the terminal itself was opened as 0, 1 or 2, closing it would take away a standard
    // handle.
    if (slave > 2) ::close(slave);
    if (options.own_group) RunInOwnGroup(options, launch);
    ExecProgram(options, launch);
  }
}

bool StartShell(PtyTerminal& term, const TempDir& dir, RunOptions shell) {
  if (shell.command.empty()) shell.command = {"bash", "--norc", "--noprofile", "-i"};
  shell.directory = dir.path();
  shell.environment = {"PS1=sh> ", "HISTFILE=/dev/null", "PROMPT_COMMAND="};
  term.Start(shell);
  return term.WaitForText("sh>");
}

std::string UntilTyped(const TempDir& dir) {
  return "until [ -e '" + dir.File("typed") + "' ]; do sleep 0.05; done";
}

bool TypeAhead(PtyTerminal& term, const TempDir& dir, const std::string& keys) {
  // The loop's sleep, started again and again until the file is made: the shell has left its
  // line editor, and the terminal is cooked.
  if (!term.WaitFor([&] { return term.FindRunning("/bin/sleep").has_value(); })) return false;
  term.Type(keys);
  // A cooked terminal holds whole lines for a reader: up to the last line end.
  const int held = static_cast<int>(keys.rfind('\r') + 1);
  if (!term.WaitFor([&] { return term.UnreadInput() == held; })) return false;
  dir.Write("typed", "");
  return true;
}

bool AtTheFirstEntry(PtyTerminal& term, const TempDir& dir) {
  if (!term.StartDialogue(dir)) return false;
  term.Type("play\r");
  return term.WaitForText("NUMBER  1 ");
}

// Finds the moves that name both row and column: ESC [3;10H followed by A gives 3, 10 and 'A'. The
// character is '\0' when the output ends with the move.
std::vector<CursorMove> CursorMoves(const std::string& output) {
  std::vector<CursorMove> moves;
  const std::regex cup("\x1b\\[(-?[0-9]+);(-?[0-9]+)H");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), cup);
       it != std::sregex_iterator(); ++it) {
    const std::size_t end = static_cast<std::size_t>(it->position() + it->length());
    moves.push_back({std::stoi((*it)[1].str()), std::stoi((*it)[2].str()),
                     end < output.size() ? output[end] : '\0'});
  }
  return moves;
}

// The search goes on one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
int Count(const std::string& bytes, const std::string& text) {
  int n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
    ++n;
  }
  return n;
}

bool PtyTerminal::StartDialogue(const TempDir& dir) {
  Start(Options(dir, {"-C"}));
  return WaitForText("(AND PATH?) ?");
}

// Writes to the master side, which the program sees as keys pressed. A failed write ends the loop
// silently, and the test notices by its next wait.
void PtyTerminal::Type(std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

bool PtyTerminal::Pump(int timeout_ms) {
  while (!late_answers_.empty() &&
         late_answers_.front().first <= std::chrono::steady_clock::now()) {
    Type(late_answers_.front().second);
    late_answers_.erase(late_answers_.begin());
  }
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    if (timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
  return true;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& condition,
                          std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The terminal's output wakes the wait at once. What only /proc shows (a process that has
  // read its input and waits again, a stop, an end) comes in moments after the output or with
  // none: it is looked at again soon after each output, then less and less often.
  int look = 1;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    look = Pump(look) ? 1 : std::min(look * 2, 10);
  }
}

// Looks at the screen as it is now, row by row, so text that has wrapped or scrolled away is not
// found.
bool PtyTerminal::WaitForText(const std::string& text, std::chrono::milliseconds deadline) {
  return WaitFor([&] { return Screen().find(text) != std::string::npos; }, deadline);
}

bool PtyTerminal::WaitForOutput(const std::string& text, std::size_t from,
                                std::chrono::milliseconds deadline) {
  return WaitFor([&] { return output_.find(text, from) != std::string::npos; }, deadline);
}

std::optional<int> PtyTerminal::WaitExit(std::chrono::milliseconds deadline) {
  const bool ended = WaitFor(
      [&] {
        int status = 0;
        if (!status_ && ::waitpid(child_, &status, WNOHANG) == child_) status_ = status;
        return status_.has_value();
      },
      deadline);
  if (!ended) return std::nullopt;
  // What the program wrote just before it ended.
  for (int i = 0; i < 5; ++i) Pump(5);
  return status_;
}

// The key is repeated every 100 ms or so, because one pressed before the program waits for it may
// be lost. The program can thus receive more than one key.
std::optional<int> PtyTerminal::PressUntilExit(const std::string& key,
                                               std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    Type(key);
    if (std::optional<int> status = WaitExit(std::chrono::milliseconds(100))) return status;
  }
  return std::nullopt;
}

void PtyTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulated screen changes first, so that whatever the program prints on SIGWINCH is drawn at
  // the new size.
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);  // the terminal sends SIGWINCH to its foreground
}

// Under a wrapper or in a group of its own the program is not child_, so it is looked up. child_
// is the fallback when it is not found.
void PtyTerminal::Signal(int signal_number) {
  ::kill(FindProgram().value_or(child_), signal_number);
}

void PtyTerminal::Hangup() {
  if (master_ >= 0) ::close(master_);
  // Keeps the destructor from closing the number again, when it may already belong to another
  // file.
  master_ = -1;
}

namespace {

// The canonical path of a file, or "" when there is none.
std::string Canonical(const std::string& path) {
  std::error_code error;
  const std::filesystem::path found = std::filesystem::canonical(path, error);
  return error ? "" : found.string();
}

// Whether the process runs the file: as its executable, or as the program that the emulator
// runs, named right after the emulator's own words. Under the emulator the executable is the
// emulator's.
bool RunsFile(const std::filesystem::path& process, const std::string& wanted) {
  std::error_code error;
  const std::string exe = std::filesystem::read_symlink(process / "exe", error).string();
  // The link cannot be read when the process has ended meanwhile or belongs to another user; it
  // then counts as no match.
  if (error) return false;
  if (exe == wanted) return true;
  if (!Emulated() || exe != Canonical(Emulator().front())) return false;
  std::ifstream cmdline(process / "cmdline", std::ios::binary);
  std::vector<std::string> argv;
  for (std::string word; std::getline(cmdline, word, '\0');) argv.push_back(word);
  // With an emulator line of three words, those are argv[0] to argv[2] and the program is argv[3].
  const std::size_t at = Emulator().size();
  return argv.size() > at && Canonical(argv[at]) == wanted;
}

}  // namespace

// Goes through /proc and returns the first living process of the session that runs the file. An
// empty executable accepts any process of the session.
std::optional<pid_t> FindInSession(pid_t session, const std::string& executable) {
  const std::string wanted = executable.empty() ? "" : Canonical(executable);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!wanted.empty() && !RunsFile(entry.path(), wanted)) continue;
    // Field 6 of stat is the session; the terminal's first process leads it.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    if (line.rfind(')') == std::string::npos) continue;  // gone meanwhile
    // The name in brackets may itself hold blanks and brackets, so the fields are counted from the
    // last ')'. "12 (a b) S 1 12 12" leaves "S 1 12 12": state, parent, group, session.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    long ppid = 0;
    long group = 0;
    long in_session = 0;
    fields >> state >> ppid >> group >> in_session;
    // A zombie has ended and waits to be reaped, so it is passed over.
    if (in_session == session && state != "Z") return static_cast<pid_t>(std::stol(name));
  }
  return std::nullopt;
}

namespace {

// The state letter in a stat file of /proc, or NUL when it cannot be read.
char StateIn(const std::string& stat_file) {
  std::ifstream stat(stat_file);
  std::string line;
  std::getline(stat, line);
  const std::size_t at = line.rfind(')');
  return at != std::string::npos && line.size() > at + 2 ? line[at + 2] : '\0';
}

}  // namespace

char ProcessState(pid_t pid) {
  return StateIn("/proc/" + std::to_string(pid) + "/stat");
}

bool WhollyStopped(pid_t pid) {
  std::error_code error;
  bool any = false;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    if (StateIn(task.path().string() + "/stat") != 'T') return false;
    any = true;
  }
  return any;
}

bool SignalsWaiting(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The two masks are the signals pending for the thread and for the whole process, written in
    // hexadecimal. A digit other than 0 after the seven characters of the name means that one is
    // waiting.
    if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
        line.find_first_not_of("0\t ", 7) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The kernel names the function in which the process sleeps; one with "poll" in its name means a
// wait for input or a timeout.
bool WaitsInPoll(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  wchan >> where;
  return where.find("poll") != std::string::npos;
}

std::optional<pid_t> PtyTerminal::FindProgram() const {
  return FindRunning(ProgramPath());
}

std::optional<pid_t> PtyTerminal::FindRunning(const std::string& executable) const {
  return FindInSession(child_, executable);
}

bool PtyTerminal::WaitForKeyRead(std::chrono::milliseconds deadline) {
  return WaitFor([&] { return WaitsForKey(); }, deadline);
}

bool PtyTerminal::WaitsForKey() const {
  const std::optional<pid_t> pid = FindProgram();
  return pid && WaitsForKey(*pid);
}

bool PtyTerminal::WaitsForKey(pid_t program) const {
  // A signal still waiting (a stop held until the key wait takes it) is work to come.
  return (Modes().c_lflag & ICANON) == 0 && WaitsInPoll(program) && !SignalsWaiting(program);
}

long long PtyTerminal::BytesRead() const {
  const std::optional<pid_t> pid = FindProgram();
  return pid ? BytesReadBy(*pid) : 0;
}

long long BytesReadBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string name; io >> name;) {
    long long value = 0;
    io >> value;
    if (name == "rchar:") return value;
  }
  return 0;
}

int PtyTerminal::UnreadInput() const {
  char slave_name[128] = {};
  if (::ptsname_r(master_, slave_name, sizeof slave_name) != 0) return 0;
  // The terminal's own side, opened for the question only: what waits in its input queue.
  const int slave = ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return 0;
  // While the terminal collects lines, an unfinished line is not in this count.
  int unread = 0;
  if (::ioctl(slave, FIONREAD, &unread) != 0) unread = 0;
  ::close(slave);
  return unread;
}

char PtyTerminal::ProgramState() const {
  const std::optional<pid_t> pid = FindProgram();
  return pid ? ProcessState(*pid) : '\0';
}

bool PtyTerminal::ProgramStopped() const {
  const std::optional<pid_t> pid = FindProgram();
  return pid && WhollyStopped(*pid);
}

// Rows count from 1 here and from 0 in libvterm. An empty cell becomes a blank, a cell can hold a
// character with combining marks, and trailing blanks are cut.
std::string PtyTerminal::Row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    if (cell.chars[0] == 0) {
      text += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        platform::AppendUtf8(text, cell.chars[i]);
      }
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PtyTerminal::Screen() const {
  std::string all;
  for (int row = 1; row <= rows_; ++row) {
    all += Row(row);
    all += '\n';
  }
  return all;
}

int PtyTerminal::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyTerminal::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

void PtyTerminal::SetModes(const termios& modes) {
  ::tcsetattr(master_, TCSANOW, &modes);
}

// On Linux the master side reports the modes of the terminal side, so this also works after the
// program has ended.
termios PtyTerminal::Modes() const {
  termios modes{};
  ::tcgetattr(master_, &modes);
  return modes;
}

// Tests the emulated terminal by drawing on it, so rows and cursor must be checked before this
// call. On 24 rows of 80 columns, a Z on row 24 must move to row 23, and of 81 W the last must
// land on row 2.
bool PtyTerminal::InNormalState() {
  // A line feed on the last row scrolls the whole screen only without a scroll region.
  Show("\x1b[" + std::to_string(rows_) + ";1H\x1b[2KZ\r\n");
  const bool scrolls_whole_screen = Row(rows_ - 1) == "Z";
  // With auto-wrap on, one character more than the row holds goes on to the next row.
  Show("\x1b[1;1H\x1b[2K\x1b[2;1H\x1b[2K\x1b[1;1H" + std::string(columns_ + 1, 'W'));
  const bool wraps = Row(2) == "W";
  return scrolls_whole_screen && wraps && cursor_visible_;
}

Captured RunWithoutTerminal(const RunOptions& options, const std::string& input) {
  TempDir scratch;
  RunOptions o = options;
  // An input given as text goes through a file, so the child reads to a real end of file and the
  // test need not feed a pipe.
  if (!o.stdin_file && !o.stdin_fd) {
    scratch.Write("input", input);
    o.stdin_file = scratch.File("input");
  }
  const Launch launch(o, ProgramFor(o));
  // Closed on exec: a program started meanwhile from another thread must not hold it open.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();  // no controlling terminal: /dev/tty cannot be opened
    ::close(pipe_fds[0]);
    // The duplicate on 1 does not inherit close-on-exec, so it is the one that survives. With a
    // stdout_file the pipe gets nothing and out stays empty.
    if (!o.stdout_file) ::dup2(pipe_fds[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ExecProgram(o, launch);
  }
  ::close(pipe_fds[1]);
  Captured captured;
  char buffer[4096];
  // Reads to the end before waiting for the child, since a child blocked on a full pipe would
  // never end. The end comes when the program and any player that inherited the pipe have closed
  // it.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    captured.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  captured.status = status;
  return captured;
}

// Returns while the program is still running. The caller has to collect it, for example with
// WaitForEnd, or it stays a zombie.
pid_t StartWithoutTerminal(const RunOptions& options) {
  RunOptions o = options;
  if (!o.stdin_file && !o.stdin_fd) o.stdin_file = "/dev/null";
  if (!o.stdout_file) o.stdout_file = "/dev/null";
  const Launch launch(o, ProgramFor(o));
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ExecProgram(o, launch);
  }
  return child;
}

int WaitForEnd(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Translates a system call's name into the one strace shows on this architecture. An empty result
// means that the call does not exist there.
std::string Call(const std::string& name) {
#if defined(__aarch64__)
  if (name == "open") return "";
  if (name == "poll") return "ppoll";
#elif defined(__arm__)
  if (name == "newfstatat") return "statx";
  if (name == "fcntl") return "fcntl64";
#endif
  return name;
}

std::string Calls(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    const std::string call = Call(name);
    // On aarch64, open, openat and poll become "openat,ppoll"; the missing call leaves no empty
    // place in the list.
    if (!call.empty()) list += (list.empty() ? "" : ",") + call;
  }
  return list;
}

// Shown by strace on qemu-user beside qemu's own -strace of the same run.
const char kStraceTracesTheEmulator[] =
    "under qemu, strace traces the emulator: its own calls among the program's (its signal "
    "handlers set up, its fcntl on /proc/self/maps) and the host's forms of the program's calls "
    "(armhf's poll, statx and fcntl64 are ppoll, newfstatat and fcntl there)";

std::vector<std::string> Strace(const std::string& trace_file, const std::string& calls,
                                const std::string& inject) {
  std::vector<std::string> names;
  std::stringstream split(calls);
  for (std::string name; std::getline(split, name, ',');) names.push_back(name);
  // fcntl is traced whatever the caller asks for, because StartsOwnCalls recognizes the program's
  // beginning by it.
  names.insert(names.begin(), "fcntl");
  std::vector<std::string> options = {
      "strace", "-qq", "-y", "-o", trace_file, "-e", "trace=" + Calls(names)};
  if (!inject.empty()) {
    options.emplace_back("-e");
    options.push_back(inject);
  }
  return options;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The program's first own call: what a sanitizer runtime does comes before it.
bool StartsOwnCalls(const std::string& line) {
  // A prefix match on "fcntl(0" works with and without the path that -y adds after the descriptor.
  return line.rfind(Call("fcntl") + "(0", 0) == 0 && line.find("F_GETFD") != std::string::npos;
}

}  // namespace

std::string Unhexed(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a complete \x with two digits is converted; the loop's own step completes the jump over
    // four characters. "\x41b" gives "Ab".
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()) {
      bytes += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// A short write counts only what it wrote.
std::string WrittenBy(const std::string& line) {
  const std::size_t call = line.find("write(");
  if (call == std::string::npos) return "";
  const std::size_t at = line.find('"', call);
  if (at == std::string::npos) return "";
  const std::size_t end = line.find('"', at + 1);
  std::string bytes = Unhexed(std::string_view(line).substr(at + 1, end - at - 1));
  const std::size_t result = line.rfind(" = ");
  // A call that returned 2 of 3 bytes gives the first two, and one that returned -1 gives none. An
  // unfinished line has no result yet and keeps its whole text. The smaller size is taken because
  // strace may shorten long strings.
  if (result != std::string::npos && line.find("<unfinished", at) == std::string::npos) {
    const long written = std::strtol(line.c_str() + result + 3, nullptr, 10);
    bytes.resize(written < 0 ? 0 : std::min(bytes.size(), static_cast<std::size_t>(written)));
  }
  return bytes;
}

std::vector<std::string> OwnLines(const std::string& trace) {
  std::vector<std::string> own;
  std::istringstream lines(trace);
  bool started = false;
  for (std::string line; std::getline(lines, line);) {
    started = started || StartsOwnCalls(line);
    if (started) own.push_back(line);
  }
  return own;
}

// Returns the positions of the matching calls among all calls of that name in the trace. Those
// before the program's own beginning are counted but not returned, so a position fits the when= of
// an injection, which counts from the start as well.
std::vector<int> OwnCalls(const std::string& trace, const std::string& call,
                          const std::vector<std::string>& on) {
  std::vector<int> own;
  std::istringstream lines(trace);
  bool started = false;
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    started = started || StartsOwnCalls(line);
    if (line.rfind(Call(call) + "(", 0) != 0) continue;
    ++count;
    // The result is cut off, since with -y it can hold a path too and would match a call that
    // merely returned that file.
    const std::string arguments = line.substr(0, line.find(") = "));
    const bool named = std::any_of(on.begin(), on.end(), [&](const std::string& thing) {
      return arguments.find(thing) != std::string::npos;
    });
    if (started && named) own.push_back(count);
  }
  return own;
}

TempDir::TempDir(const std::string& base) {
  const std::filesystem::path folder =
      base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
  // mkdtemp replaces the six X in place, so the string must be writable and holds the real name
  // afterwards. The folder is private at first and is then opened to everyone, for runs as another
  // user.
  std::string pattern = (folder / "solfara-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the folder, which would stop the removal. Errors are
  // ignored, since a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::WriteScript(const std::string& name, const std::string& body) const {
  Write(name, "#!/bin/sh\n" + body);
  ::chmod(File(name).c_str(), 0755);
}

// A missing file reads as an empty string, so a test that must tell the two apart asks Exists.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& name) const {
  struct stat info {};
  // lstat does not follow links, so a link that leads nowhere still counts as existing.
  return ::lstat(File(name).c_str(), &info) == 0;
}

}  // namespace solfara::e2e
