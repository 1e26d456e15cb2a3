// The program on Windows: the core run on the Win32 machine.
#include "launcher/launcher.h"
#include "platform/win32_machine.h"

int main() {
  solfara::platform::Win32Machine win32;
  solfara::launcher::RunProgram(win32.machine());
}
