#include "platform/posix_signals.h"

#include <iterator>

namespace solfara::platform {
namespace {

struct StartState {
  bool noted = false;
  sigset_t defaults{};  // the signals at their default action
  sigset_t mask{};
  std::vector<int> ending;
};
StartState g_start;

// Asynchronous signals whose default action ends the process; the faults a program
// causes itself (SIGSEGV, SIGBUS, ...) are left alone.
// SIGINT and SIGQUIT are ignored while the program runs (break checking is off).
constexpr int kEnding[] = {SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};

}  // namespace

void NoteStartDispositions() {
  if (g_start.noted) return;
  g_start.noted = true;
  ::sigemptyset(&g_start.defaults);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      ::sigaddset(&g_start.defaults, s);
    }
  }
  ::sigprocmask(SIG_SETMASK, nullptr, &g_start.mask);
  g_start.ending.assign(std::begin(kEnding), std::end(kEnding));
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) g_start.ending.push_back(s);
}

bool DefaultAtStart(int signal_number) {
  NoteStartDispositions();
  return ::sigismember(&g_start.defaults, signal_number) == 1;
}

const sigset_t& StartMask() {
  NoteStartDispositions();
  return g_start.mask;
}

const std::vector<int>& EndingSignals() {
  NoteStartDispositions();
  return g_start.ending;
}

void HandleOverDefault(int signal_number, void (*handler)(int)) {
  if (!DefaultAtStart(signal_number)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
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
