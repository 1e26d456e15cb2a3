// The program on Linux: the core run on the POSIX machine.
#include <new>
#include <optional>
#include <string_view>

#include "launcher/launcher.h"
#include "platform/memory_reserve.h"
#include "platform/posix/posix_handles.h"
#include "platform/posix/posix_machine.h"

int main(int argc, char** argv) {
  // The short report, without any memory, when not even the reserve for a report is there.
  constexpr std::string_view kOutOfMemory = "\r\nOut of memory\r\n";
  if (!solfara::platform::SetAsideMemory()) {
    (void)solfara::platform::PosixHandles().WriteOutput(kOutOfMemory);
    return 0;
  }
  std::optional<solfara::platform::PosixMachine> posix;
  try {
    posix.emplace(argc, argv);
  } catch (const std::bad_alloc&) {
    // No memory even for the machine, whose parts have given back what they took: the
    // short report on standard output if it can be written, and the end.
    (void)solfara::platform::PosixHandles().WriteOutput(kOutOfMemory);
    return 0;
  }
  solfara::launcher::RunProgram(posix->machine());
}
