/*
 * Wires the console and the ending to each other on one machine.
 */
#include "session/session.h"

namespace solfara::session {

Session::Session(platform::Machine& machine)
    : machine(machine), console(machine, ending), ending(machine, console) {}

}  // namespace solfara::session
