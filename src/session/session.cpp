#include "session/session.h"

namespace solfara::session {

Session::Session(platform::Machine& machine, console::TextStorage texts)
    : machine(machine),
      output(machine),
      file(machine.files),
      ending(machine, output, file),
      reader(machine, output, ending, texts) {}

}  // namespace solfara::session
