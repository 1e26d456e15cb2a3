/*
 * Builds the system's machine from the arguments and runs the program on it.
 */
#include "launcher/launcher.h"
#include "platform/system_machine.h"

int main(int argc, char** argv) {
  solfara::platform::SystemMachine system(argc, argv);
  solfara::launcher::RunProgram(system.machine());
}
