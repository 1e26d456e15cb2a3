// The program on Linux: the core run on the POSIX machine.
#include "launcher/launcher.h"
#include "platform/posix_machine.h"

int main(int argc, char** argv) {
  solfara::platform::PosixMachine posix(argc, argv);
  solfara::launcher::RunProgram(posix.machine());
}
