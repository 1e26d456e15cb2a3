// The signals the program takes care of, and what they were when it started.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>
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
/// Whether a handler of the program's is in force for some signal; while none is, no signal
/// runs the program's code.
bool AnyHandler();

/// Writes all the bytes, as a signal handler may.
void WriteAll(int fd, const char* data, std::size_t size);

/// Installs the handlers that give the terminal back on every end by a signal and on a stop,
/// and take it again after the stop; saved is null when the terminal's modes are unknown.
void InstallTerminalHandlers(int screen_fd, int key_fd, const termios* saved, const termios& raw);
/// The sequences a handler writes to give the screen back and to take it again.
void SetHandlerSequences(std::string_view give_back, std::string_view take_again);
/// Whether the terminal is in raw mode, so that a handler restores its saved modes.
void SetHandlerRaw(bool raw);
/// Window changes seen so far.
int Resizes();
/// Times the program went on after a stop.
int Continues();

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
