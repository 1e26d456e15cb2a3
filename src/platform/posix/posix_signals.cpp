#include "platform/posix/posix_signals.h"

#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/posix/posix_calls.h"

namespace solfara::platform {
namespace {

// Asynchronous signals whose default action ends the process; a save holds them. SIGINT and
// SIGQUIT are ignored while the program runs (break checking is off).
constexpr int kEnding[] = {SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};
// A crash: a fault of the program's own (SIGSEGV, SIGBUS, SIGFPE, SIGILL), a trap, a bad
// system call, or an abort of the C library's; each ends the process with a core dump. They
// are never held: a fault raised while it is blocked ends the process before any handler
// (POSIX leaves it undefined).
constexpr int kCrashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Only written before any handler of the program's is in force.
sigset_t g_taken = [] {
  sigset_t none;
  ::sigemptyset(&none);
  return none;
}();

// Whether a handler of the program's was installed; handlers stay until the program ends.
bool g_any_handler = false;

// Blocked at start, they stay blocked: the program's holds never release them. Read by the
// first change of the mask, or asked before it.
sigset_t g_mask_at_start;
bool g_mask_known = false;

const sigset_t& MaskAtStart() {
  if (!g_mask_known) {
    ::sigemptyset(&g_mask_at_start);
    ::sigprocmask(SIG_BLOCK, nullptr, &g_mask_at_start);
    g_mask_known = true;
  }
  return g_mask_at_start;
}

// The breaks, held by the program for itself for as long as it runs: a command never gets
// them so.
sigset_t g_own_holds = [] {
  sigset_t none;
  ::sigemptyset(&none);
  return none;
}();

struct sigaction Action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Every handler restarts an interrupted read or write.
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  return action;
}

// What giving the terminal back and taking it again needs; only written outside handlers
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
  // The pipe that window changes and continues are told by.
  int event_pipe[2] = {-1, -1};
  bool continue_told = false;  // the handler of SIGCONT is the program's
  // The stops at their default at start, held while the terminal is the program's, and a
  // signalfd that tells when one waits.
  sigset_t stops{};
  int stop_fd = -1;
  bool terminal_holds = false;
  int save_holds = 0;
};
SignalState g_signal;

int TerminalFd() {
  return g_signal.key_fd >= 0 ? g_signal.key_fd : g_signal.screen_fd;
}

void GiveBack() {
  const int saved_errno = errno;
  // A terminal in another group's hands is not touched; one whose check fails is given back.
  if (InForeground(TerminalFd())) {
    const int a = g_signal.active;
    const auto length = static_cast<std::size_t>(g_signal.give_back_length[a]);
    if (length > 0 && g_signal.screen_fd >= 0) {
      Insist([&] { return WriteAll(g_signal.screen_fd, g_signal.give_back[a], length); });
    }
    if (g_signal.restore_modes && g_signal.raw) {
      Insist([] { return SetModes(g_signal.key_fd, g_signal.saved_modes); });
    }
  }
  errno = saved_errno;
}

// The terminal as the program had it before a stop that did not come (raw mode, the scroll
// region, auto-wrap off), when the program is in its foreground.
void TakeAgain() {
  const int saved_errno = errno;
  if (InForeground(TerminalFd())) {
    if (g_signal.restore_modes && g_signal.raw) {
      Insist([] { return SetModes(g_signal.key_fd, g_signal.raw_modes); });
    }
    const int a = g_signal.active;
    const auto length = static_cast<std::size_t>(g_signal.take_again_length[a]);
    if (length > 0 && g_signal.screen_fd >= 0) {
      WriteAll(g_signal.screen_fd, g_signal.take_again[a], length);
    }
  }
  errno = saved_errno;
}

void OnEndSignal(int signal_number) {
  GiveBack();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // acts as the handler returns
}

// A crash ends by its default action, so that the core dump and the status the shell sees stay
// what they would have been. The handler puts the default back itself: SA_RESETHAND may leave
// SIGILL and SIGTRAP caught, and may let the signal in again during the handler, as SA_NODEFER
// does. A fault the kernel sent (si_code above 0) comes again as the handler returns, its
// instruction being run again, and the core shows the fault itself. A trap and a bad system
// call go on past their instruction, and a signal sent by kill, raise or abort would let the
// program go on: those are raised again and, blocked while the handler runs, act as it
// returns, on the registers of the code they interrupted.
void OnCrash(int signal_number, siginfo_t* info, void* /*context*/) {
  GiveBack();
  ::signal(signal_number, SIG_DFL);
  const bool comes_again =
      info->si_code > 0 && (signal_number == SIGSEGV || signal_number == SIGBUS ||
                            signal_number == SIGFPE || signal_number == SIGILL);
  if (!comes_again) ::raise(signal_number);
}

// Installs the action, but only over the default one; whether it was installed.
bool ActOverDefault(int signal_number, const struct sigaction& action) {
  struct sigaction old {};
  if (::sigaction(signal_number, &action, &old) != 0) return false;
  if (old.sa_handler != SIG_DFL) {
    ::sigaction(signal_number, &old, nullptr);  // ignored or handled at start: it stays so
    return false;
  }
  ::sigaddset(&g_taken, signal_number);
  g_any_handler = true;
  return true;
}

// The stack the crash handlers run on, so that they run also when a fault comes from the
// program's own stack being used up. Giving the terminal back takes a few frames, and the
// kernel's signal frame a few kilobytes (the vector registers): they fit many times over,
// a sanitizer's larger frames too.
alignas(16) char g_crash_stack[64 * 1024];

void HandleCrashes() {
  static const bool stack_set = [] {
    // One a runtime set before main (a sanitizer's) is kept when it is no smaller: its own
    // handlers run on it.
    stack_t in_force{};
    if (::sigaltstack(nullptr, &in_force) == 0 && (in_force.ss_flags & SS_DISABLE) == 0 &&
        in_force.ss_size >= sizeof g_crash_stack) {
      return true;
    }
    stack_t stack{};
    stack.ss_sp = g_crash_stack;
    stack.ss_size = sizeof g_crash_stack;
    return ::sigaltstack(&stack, nullptr) == 0;
  }();
  struct sigaction action = Action(nullptr);
  action.sa_sigaction = OnCrash;
  action.sa_flags |= SA_SIGINFO | (stack_set ? SA_ONSTACK : 0);
  // A sanitizer's runtime handles SIGSEGV, SIGBUS and SIGFPE itself: its handlers stay.
  for (const int s : kCrashes) ActOverDefault(s, action);
}

// Whether the signal is at its default action and not blocked at start, as the program's
// holds need it.
bool AtDefault(int signal_number) {
  struct sigaction old {};
  return ::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
         !::sigismember(&MaskAtStart(), signal_number);
}

// A window change or a continue only writes a byte, which the terminal's one wait reads: the
// terminal is taken again by the program itself once it has read a continue.
constexpr char kResizeByte = 'w';
constexpr char kContinueByte = 'c';

void Tell(char byte) {
  const int saved_errno = errno;
  // A full pipe already holds as much news as the loop needs.
  (void)Repeated([&] { return ::write(g_signal.event_pipe[1], &byte, 1); });
  errno = saved_errno;
}

void OnResize(int /*signal_number*/) {
  Tell(kResizeByte);
}

void OnContinue(int /*signal_number*/) {
  Tell(kContinueByte);
}

void TellWindowAndContinues() {
  if (::pipe2(g_signal.event_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_signal.event_pipe[0] = g_signal.event_pipe[1] = -1;
    return;
  }
  g_signal.continue_told = ActOverDefault(SIGCONT, Action(OnContinue));
  ActOverDefault(SIGWINCH, Action(OnResize));
}

bool Pending(int signal_number) {
  sigset_t pending;
  ::sigemptyset(&pending);
  ::sigpending(&pending);
  return ::sigismember(&pending, signal_number) == 1;
}

// Blocks or unblocks the signals the terminal and a save hold; those blocked at start stay so.
void ApplyHolds() {
  sigset_t held;
  sigset_t released;
  ::sigemptyset(&held);
  ::sigemptyset(&released);
  const auto sort = [&](int s, bool hold) {
    if (!::sigismember(&MaskAtStart(), s)) ::sigaddset(hold ? &held : &released, s);
  };
  // A save holds every stop; the terminal only those it takes itself.
  for (const int s : kStops) {
    sort(s, g_signal.save_holds > 0 ||
                (g_signal.terminal_holds && ::sigismember(&g_signal.stops, s) == 1));
  }
  for (const int s : EndingSignals()) sort(s, g_signal.save_holds > 0);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);
  ::sigprocmask(SIG_UNBLOCK, &released, nullptr);  // what waited acts now
}

}  // namespace

void InstallTerminalHandlers(int screen_fd, int key_fd, const termios* saved, const termios& raw) {
  (void)MaskAtStart();
  g_signal.screen_fd = screen_fd;
  g_signal.key_fd = key_fd;
  if (saved != nullptr) g_signal.saved_modes = *saved;
  g_signal.raw_modes = raw;
  g_signal.restore_modes = saved != nullptr ? 1 : 0;
  // Every end by a signal gives the terminal back first; a signal ignored at start (nohup)
  // is left ignored.
  for (const int s : EndingSignals()) HandleOverDefault(s, OnEndSignal);
  HandleCrashes();
  TellWindowAndContinues();
  // A stop keeps its default action, so that the kernel alone decides, at once, whether it
  // stops or a continue has overtaken it; only the moment it acts is the program's.
  ::sigemptyset(&g_signal.stops);
  for (const int s : kStops) {
    if (AtDefault(s)) ::sigaddset(&g_signal.stops, s);
  }
  g_signal.stop_fd = ::signalfd(-1, &g_signal.stops, SFD_NONBLOCK | SFD_CLOEXEC);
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

void GiveBackAsHandlers() {
  GiveBack();
}

int SignalEvents() {
  return g_signal.event_pipe[0];
}

SignalEvent TakeSignalEvent() {
  char byte = 0;
  if (g_signal.event_pipe[0] < 0 ||
      Repeated([&] { return ::read(g_signal.event_pipe[0], &byte, 1); }) != 1) {
    return SignalEvent::kNone;
  }
  return byte == kContinueByte ? SignalEvent::kContinue : SignalEvent::kResize;
}

void HoldBreaks() {
  sigset_t breaks;
  ::sigemptyset(&breaks);
  ::sigaddset(&breaks, SIGINT);
  ::sigaddset(&breaks, SIGQUIT);
  if (::sigismember(&g_own_holds, SIGINT) == 1) return;
  ::sigaddset(&g_own_holds, SIGINT);
  ::sigaddset(&g_own_holds, SIGQUIT);
  // The first change of the mask tells what it was at start.
  if (g_mask_known) {
    ::sigprocmask(SIG_BLOCK, &breaks, nullptr);
  } else {
    ::sigprocmask(SIG_BLOCK, &breaks, &g_mask_at_start);
    g_mask_known = true;
  }
}

void WithoutOwnHolds(sigset_t& mask) {
  for (int s = 1; s < NSIG; ++s) {
    if (::sigismember(&g_own_holds, s) == 1 && ::sigismember(&MaskAtStart(), s) != 1) {
      ::sigdelset(&mask, s);
    }
  }
}

void HoldStops(bool hold) {
  hold = hold && g_signal.stop_fd >= 0;  // without the signalfd no stop could be taken
  if (hold == g_signal.terminal_holds) return;
  g_signal.terminal_holds = hold;
  ApplyHolds();
}

int WaitingStops() {
  return g_signal.terminal_holds && g_signal.save_holds == 0 ? g_signal.stop_fd : -1;
}

void TakeStop() {
  // A continue from here on is seen only once the stop is over.
  sigset_t cont;
  ::sigemptyset(&cont);
  ::sigaddset(&cont, SIGCONT);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &cont, &before);
  bool waiting = false;
  for (const int s : kStops) waiting = waiting || (::sigismember(&g_signal.stops, s) && Pending(s));
  if (waiting && ::getpgrp() == ::getsid(0)) {
    // The group that leads its session has no parent outside it in the session: it is
    // orphaned, the kernel would drop the stop, and the terminal is kept.
    signalfd_siginfo info{};
    while (::read(g_signal.stop_fd, &info, sizeof info) == sizeof info) {
    }
  } else if (waiting) {
    GiveBack();
    // The stop acts here, or not at all when a continue came meanwhile (the kernel drops a
    // stop that a continue follows) or the group is orphaned after all.
    ::sigprocmask(SIG_UNBLOCK, &g_signal.stops, nullptr);
    ::sigprocmask(SIG_BLOCK, &g_signal.stops, nullptr);
    const bool continued = Pending(SIGCONT);
    if (!continued || !g_signal.continue_told) TakeAgain();
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);  // a continue is told now
}

// Held in place: the handlers are put in when the terminal is first taken, which may be to
// report memory running out.
const SignalList& EndingSignals() {
  static const SignalList signals = [] {
    SignalList all;
    for (const int s : kEnding) all.Add(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.Add(s);
    return all;
  }();
  return signals;
}

bool HandleOverDefault(int signal_number, void (*handler)(int)) {
  return ActOverDefault(signal_number, Action(handler));
}

void Ignore(int signal_number) {
  static sigset_t ignored = [] {
    sigset_t none;
    ::sigemptyset(&none);
    return none;
  }();
  if (::sigismember(&ignored, signal_number) == 1) return;
  ::sigaddset(&ignored, signal_number);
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
  (void)MaskAtStart();
  ++g_signal.save_holds;
  ApplyHolds();
}

HeldSignals::~HeldSignals() {
  --g_signal.save_holds;
  ApplyHolds();
}

}  // namespace solfara::platform
