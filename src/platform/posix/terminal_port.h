// What the terminal's one loop needs of the device: the calls it makes, each a plain call
// with no decision of its own, and the one wait, which gives back what happened. The real
// device is PosixTty; the unit tests drive the loop with a port that plays a table of events.
#pragma once

#include <cstdint>
#include <string_view>

namespace solfara::platform {

/// What happened while the terminal waited.
enum class TerminalEvent : std::uint8_t {
  kByte,      // a byte typed arrived (Happened::byte)
  kResize,    // the window changed
  kContinue,  // the program went on after a stop
  kStop,      // a stop waits to be carried out
  kHangUp,    // nothing more can be read: the terminal is gone
  kDeadline,  // the time was up, or nothing was waiting
};

struct Happened {
  TerminalEvent event = TerminalEvent::kDeadline;
  char byte = 0;
};

struct WindowSize {
  int width = 0;  // 0 where the terminal does not say
  int rows = 0;
};

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;
  /// Whether there is a terminal to draw on; the handles are opened when first asked for.
  virtual bool HasScreen() = 0;
  /// Whether there is a terminal to read keys from.
  virtual bool HasKeys() = 0;
  /// Makes the terminal ready to be changed, once: reads its modes and puts in the handlers
  /// that give it back; from then on window changes and continues are told to Wait.
  virtual void Take() = 0;
  /// Whether Take has been done.
  virtual bool Taken() const = 0;
  /// Whether the terminal's modes were read, so that raw mode can be set and undone.
  virtual bool HasModes() const = 0;
  /// Sets raw mode or the modes as they were found; whether the terminal took them.
  virtual bool SetModes(bool raw) = 0;
  /// Writes the bytes on the screen; whether they all went out.
  virtual bool Write(std::string_view bytes) = 0;
  /// The window's size as the terminal tells it now.
  virtual WindowSize Size() = 0;
  /// Whether the terminal may be touched now (the program's group is in its foreground).
  virtual bool InForeground() = 0;
  /// Whether the terminal is known to be in another group's hands now, asked on the keys'
  /// handle or the screen's.
  virtual bool InBackground(bool keys) = 0;
  /// Stops the program by job control, as a background program that needs its terminal is
  /// stopped; returns once it goes on, or at once where no stop comes.
  virtual void StopForTerminal() = 0;
  /// The one wait: until a window change, a continue, or with keys a stop or a byte typed or
  /// the terminal hung up, or the time (ms; 0 to look without waiting, -1 for none). A byte is
  /// read and given; a change or a continue is taken off what is told.
  virtual Happened Wait(int timeout_ms, bool keys) = 0;
  /// Carries out a stop that waits: the terminal is given back and the program stops, or the
  /// stop is dropped where it cannot stop; a continue after it is told to Wait.
  virtual void TakeStop() = 0;
  /// Whether bytes typed ahead wait in the terminal, not yet read.
  virtual bool BytesWaiting() = 0;
  /// Drops every byte typed ahead and not yet read.
  virtual void DropTypedAhead() = 0;
  /// What the handlers of the signals that end or stop the program write to give the screen
  /// back and to take it again.
  virtual void SetHandlerSequences(std::string_view give_back, std::string_view take_again) = 0;
  /// Whether the terminal is raw, so that the handlers set the saved modes again.
  virtual void SetHandlerRaw(bool raw) = 0;
  /// While true, a stop waits for Wait to tell it (kStop) before it acts.
  virtual void HoldStops(bool hold) = 0;
};

}  // namespace solfara::platform
