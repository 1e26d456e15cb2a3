// The signals the program takes care of, and what they were when it started.
#pragma once

#include <signal.h>

#include <vector>

namespace solfara::platform {

/// The signals from outside whose default action ends the process.
const std::vector<int>& EndingSignals();
/// Installs a handler, but only over the default action, so that a signal ignored at start
/// (nohup) stays ignored; whether it was installed.
bool HandleOverDefault(int signal_number, void (*handler)(int));
/// Ignores a signal from now on.
void Ignore(int signal_number);
/// The signals the program has taken from their default action: a command it runs gets
/// them at the default again.
const sigset_t& TakenFromDefault();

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
