// The signals the program takes care of, and what they were when it started.
#pragma once

#include <signal.h>

#include <vector>

namespace solfara::platform {

/// Notes every signal's disposition and the signal mask as the program found them.
void NoteStartDispositions();
/// Whether the signal was at its default action when the program started.
bool DefaultAtStart(int signal_number);
/// The signal mask the program started with.
const sigset_t& StartMask();
/// The signals from outside whose default action ends the process.
const std::vector<int>& EndingSignals();
/// Installs a handler, but only over the default action: a signal ignored at start stays so.
void HandleOverDefault(int signal_number, void (*handler)(int));

/// Holds the signals that end or stop the program until the object is gone; they act then.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace solfara::platform
