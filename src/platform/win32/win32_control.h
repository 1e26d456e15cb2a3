// The console's control events (Ctrl+C, Ctrl+Break, the console closed, logoff, shutdown):
// the launcher's own handler, in place of DOS's break checking.
#pragma once

#include <windows.h>

namespace solfara::platform {

/// Installs the handler. Ctrl+C and Ctrl+Break never end the program: while keys are read
/// they are the break key, otherwise (a player running) they are the player's alone. A close,
/// logoff or shutdown runs give_back and ends the program with exit code 0.
void InstallControlHandler(void (*give_back)());

/// Whether keys are being read now, so that a break event is a break key.
void SetReadingKeys(bool reading);

/// Signalled while a break event waits to be read as a key.
HANDLE BreakSignal();

/// Takes the waiting break, if there is one.
bool TakeBreak();

/// Holds the control events that end the program until the object is gone; they act then.
class HeldControlEvents {
 public:
  HeldControlEvents();
  ~HeldControlEvents();
  HeldControlEvents(const HeldControlEvents&) = delete;
  HeldControlEvents& operator=(const HeldControlEvents&) = delete;
};

}  // namespace solfara::platform
