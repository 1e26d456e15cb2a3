/*
 * Ties a session's console, file and ending to one machine and each other.
 */
#include "launcher/session.h"

namespace solfara::launcher {

Session::Session(platform::Machine& machine)
    : machine(machine),
      console(machine, ending),
      file(machine.files, ending),
      ending(machine, console, file) {}

}  // namespace solfara::launcher
