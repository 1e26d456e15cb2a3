// The program on Linux: the core run on the POSIX machine.
#include <new>
#include <optional>

#include "launcher/launcher.h"
#include "platform/posix/posix_handles.h"
#include "platform/posix/posix_machine.h"

int main(int argc, char** argv) {
  std::optional<solfara::platform::PosixMachine> posix;
  try {
    posix.emplace(argc, argv);
  } catch (const std::bad_alloc&) {
    // No memory even for the machine, whose parts have given back what they took: the
    // short report on standard output if it can be written, and the end.
    (void)solfara::platform::PosixHandles().WriteOutput("\r\nOut of memory\r\n");
    return 0;
  }
  solfara::launcher::RunProgram(posix->machine());
}
