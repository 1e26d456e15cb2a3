// The program on Windows: the core run on the Win32 machine.
#include <new>
#include <optional>

#include "launcher/launcher.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_machine.h"

int main() {
  std::optional<solfara::platform::Win32Machine> win32;
  try {
    win32.emplace();
  } catch (const std::bad_alloc&) {
    // No memory even for the machine, whose parts have given back what they took: the
    // short report on standard output if it can be written, and the end.
    (void)solfara::platform::Win32Handles().WriteOutput("\r\nOut of memory\r\n");
    return 0;
  }
  solfara::launcher::RunProgram(win32->machine());
}
