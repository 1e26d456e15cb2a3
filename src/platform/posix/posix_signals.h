// The signals the program takes care of, and what they were when it started.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace solfara::platform {

/// A list of signals held in place, as long as every signal there is.
class SignalList {
 public:
  void Add(int signal_number) {
    if (count_ < std::size(signals_)) signals_[count_++] = signal_number;
  }
  const int* begin() const { return signals_; }
  const int* end() const { return signals_ + count_; }

 private:
  int signals_[128] = {};
  std::size_t count_ = 0;
};

/// The signals from outside whose default action ends the process; a crash's (SIGSEGV,
/// SIGABRT, ...) are not among them.
const SignalList& EndingSignals();
/// Installs a handler, but only over the default action, so that a signal ignored or handled
/// at start (nohup, a sanitizer's runtime) stays so; whether it was installed.
bool HandleOverDefault(int signal_number, void (*handler)(int));
/// Ignores a signal from now on; asked again, does nothing.
void Ignore(int signal_number);
/// The signals the program has taken from their default action: a command it runs gets
/// them at the default again.
const sigset_t& TakenFromDefault();
/// Whether a handler of the program's is in force for some signal; while none is, no signal
/// runs the program's code.
bool AnyHandler();

/// Installs the handlers that give the terminal back on every end by a signal, a crash's
/// too (on a stack of their own, so that a stack used up does not keep them from running), and
/// makes ready the stops that give it back first; saved is null when the terminal's modes are
/// unknown.
void InstallTerminalHandlers(int screen_fd, int key_fd, const termios* saved, const termios& raw);
/// The sequences that give the screen back and take it again.
void SetHandlerSequences(std::string_view give_back, std::string_view take_again);
/// Whether the terminal is in raw mode, so that giving it back restores its saved modes.
void SetHandlerRaw(bool raw);
/// Gives the terminal back as a handler does, with the sequence and the modes set for it:
/// for an end that has no memory left to make them afresh.
void GiveBackAsHandlers();
/// A handle that is ready to read when the window changed or the program went on after a
/// stop, from the terminal's handlers on; -1 before them.
int SignalEvents();
enum class SignalEvent : std::uint8_t { kNone, kResize, kContinue };
/// Takes the next window change or continue told by SignalEvents, without waiting.
SignalEvent TakeSignalEvent();
/// Break checking off: SIGINT and SIGQUIT are held from now on, never to act, and a command
/// gets them as the program found them.
void HoldBreaks();
/// Takes out of the mask the signals the program holds for itself (the breaks) where they were
/// not held at start: the mask a command starts with.
void WithoutOwnHolds(sigset_t& mask);

/// While the terminal is the program's, a stop (SIGTSTP, SIGTTIN, SIGTTOU) waits until the
/// program takes it (TakeStop), so that the terminal is given back before the stop acts.
void HoldStops(bool hold);
/// A handle that is ready to read while a stop waits, or -1.
int WaitingStops();
/// Carries out a stop that waits: the terminal is given back and the program stops; once it
/// goes on, a continue is counted and the caller takes the terminal again. A stop that cannot
/// stop (the process group is orphaned) is dropped and the terminal kept.
void TakeStop();

/// Holds the signals from outside that end or stop the program until the object is gone; they
/// act then. A crash is never held.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

}  // namespace solfara::platform
