#include "platform/posix_signals.h"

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

struct sigaction Action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  return action;
}

}  // namespace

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
