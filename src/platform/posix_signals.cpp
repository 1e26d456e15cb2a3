#include "platform/posix_signals.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace solfara::platform {
namespace {

// Asynchronous signals whose default action ends the process; the faults a program causes
// itself (SIGSEGV, SIGBUS, ...) are left alone. SIGINT and SIGQUIT are ignored while the
// program runs (break checking is off).
constexpr int kEnding[] = {SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};

// Only written before any handler of the program's is in force.
sigset_t g_taken = [] {
  sigset_t none;
  ::sigemptyset(&none);
  return none;
}();

// Whether a handler of the program's was installed; handlers stay until the program ends.
bool g_any_handler = false;

struct sigaction Action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  return action;
}

// What a signal handler needs to give the terminal back; only written outside handlers
// while the state is being changed, read by handlers with async-signal-safe calls only.
struct SignalState {
  int screen_fd = -1;
  int key_fd = -1;
  volatile sig_atomic_t restore_modes = 0;
  termios saved_modes{};
  termios raw_modes{};
  volatile sig_atomic_t raw = 0;
  // Two copies of each sequence: a handler always reads the one not being written.
  char give_back[2][64] = {};
  volatile sig_atomic_t give_back_length[2] = {0, 0};
  char take_again[2][64] = {};
  volatile sig_atomic_t take_again_length[2] = {0, 0};
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t resizes = 0;       // window changes seen
  volatile sig_atomic_t continues = 0;     // times the program went on after a stop
  volatile sig_atomic_t stop_handled = 0;  // SIGTSTP was at its default at start
};
SignalState g_signal;

void GiveBackFromHandler() {
  const int saved_errno = errno;
  const int a = g_signal.active;
  if (g_signal.give_back_length[a] > 0 && g_signal.screen_fd >= 0) {
    WriteAll(g_signal.screen_fd, g_signal.give_back[a],
             static_cast<std::size_t>(g_signal.give_back_length[a]));
  }
  if (g_signal.restore_modes && g_signal.raw) {
    ::tcsetattr(g_signal.key_fd, TCSADRAIN, &g_signal.saved_modes);
  }
  errno = saved_errno;
}

void OnEndSignal(int signal_number) {
  GiveBackFromHandler();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void OnStop(int /*signal_number*/) {
  GiveBackFromHandler();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
}

void OnContinue(int /*signal_number*/) {
  const int saved_errno = errno;
  if (g_signal.stop_handled) {
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    ::sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
  }
  g_signal.continues = g_signal.continues + 1;
  // Only a foreground process may take the terminal again.
  if (g_signal.key_fd >= 0 && ::tcgetpgrp(g_signal.key_fd) == ::getpgrp()) {
    if (g_signal.restore_modes && g_signal.raw) {
      ::tcsetattr(g_signal.key_fd, TCSADRAIN, &g_signal.raw_modes);
    }
    const int a = g_signal.active;
    if (g_signal.take_again_length[a] > 0 && g_signal.screen_fd >= 0) {
      WriteAll(g_signal.screen_fd, g_signal.take_again[a],
               static_cast<std::size_t>(g_signal.take_again_length[a]));
    }
  }
  errno = saved_errno;
}

void OnResize(int /*signal_number*/) {
  g_signal.resizes = g_signal.resizes + 1;
}

}  // namespace

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void InstallTerminalHandlers(int screen_fd, int key_fd, const termios* saved, const termios& raw) {
  g_signal.screen_fd = screen_fd;
  g_signal.key_fd = key_fd;
  if (saved != nullptr) g_signal.saved_modes = *saved;
  g_signal.raw_modes = raw;
  g_signal.restore_modes = saved != nullptr ? 1 : 0;
  // Every end by a signal gives the terminal back first; a signal ignored at start (nohup)
  // is left ignored.
  for (const int s : EndingSignals()) HandleOverDefault(s, OnEndSignal);
  g_signal.stop_handled = HandleOverDefault(SIGTSTP, OnStop) ? 1 : 0;
  HandleOverDefault(SIGCONT, OnContinue);
  HandleOverDefault(SIGWINCH, OnResize);
}

void SetHandlerSequences(std::string_view give_back, std::string_view take_again) {
  if (give_back.size() > sizeof g_signal.give_back[0] ||
      take_again.size() > sizeof g_signal.take_again[0]) {
    return;
  }
  // Written into the copy a handler does not read, then made the one it reads.
  const int next = 1 - g_signal.active;
  std::memcpy(g_signal.give_back[next], give_back.data(), give_back.size());
  g_signal.give_back_length[next] = static_cast<sig_atomic_t>(give_back.size());
  std::memcpy(g_signal.take_again[next], take_again.data(), take_again.size());
  g_signal.take_again_length[next] = static_cast<sig_atomic_t>(take_again.size());
  g_signal.active = next;
}

void SetHandlerRaw(bool raw) {
  g_signal.raw = raw ? 1 : 0;
}

int Resizes() {
  return g_signal.resizes;
}

int Continues() {
  return g_signal.continues;
}

const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> all(std::begin(kEnding), std::end(kEnding));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.push_back(s);
    return all;
  }();
  return signals;
}

bool HandleOverDefault(int signal_number, void (*handler)(int)) {
  const struct sigaction action = Action(handler);
  struct sigaction old {};
  if (::sigaction(signal_number, &action, &old) != 0) return false;
  if (old.sa_handler != SIG_DFL) {
    ::sigaction(signal_number, &old, nullptr);  // ignored at start: it stays so
    return false;
  }
  ::sigaddset(&g_taken, signal_number);
  g_any_handler = true;
  return true;
}

void Ignore(int signal_number) {
  const struct sigaction action = Action(SIG_IGN);
  struct sigaction old {};
  if (::sigaction(signal_number, &action, &old) == 0 && old.sa_handler == SIG_DFL) {
    ::sigaddset(&g_taken, signal_number);
  }
}

const sigset_t& TakenFromDefault() {
  return g_taken;
}

bool AnyHandler() {
  return g_any_handler;
}

HeldSignals::HeldSignals() {
  sigset_t hold;
  ::sigemptyset(&hold);
  for (const int s : EndingSignals()) ::sigaddset(&hold, s);
  for (const int s : {SIGTSTP, SIGTTIN, SIGTTOU}) ::sigaddset(&hold, s);
  ::sigprocmask(SIG_BLOCK, &hold, &previous_);
}

HeldSignals::~HeldSignals() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace solfara::platform
