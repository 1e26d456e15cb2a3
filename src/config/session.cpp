/*
 * Builds the console, file and ending on one machine, in declaration order.
 */
#include "config/session.h"

namespace solfara::config {

Session::Session(platform::Machine& machine)
    : machine(machine),
      console(machine, ending),
      file(machine.files, ending),
      ending(machine, console, file) {}

}  // namespace solfara::config
