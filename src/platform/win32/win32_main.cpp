// The program on Windows: the core run on the Win32 machine.
#include <new>
#include <optional>
#include <string_view>

#include "launcher/launcher.h"
#include "platform/memory_reserve.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_machine.h"

int main() {
  // The short report, without any memory, when not even the reserve for a report is there.
  constexpr std::string_view kOutOfMemory = "\r\nOut of memory\r\n";
  if (!solfara::platform::SetAsideMemory()) {
    (void)solfara::platform::Win32Handles().WriteOutput(kOutOfMemory);
    return 0;
  }
  std::optional<solfara::platform::Win32Machine> win32;
  try {
    win32.emplace();
  } catch (const std::bad_alloc&) {
    // No memory even for the machine, whose parts have given back what they took: the
    // short report on standard output if it can be written, and the end.
    (void)solfara::platform::Win32Handles().WriteOutput(kOutOfMemory);
    return 0;
  }
  solfara::launcher::RunProgram(win32->machine());
}
