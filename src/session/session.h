// The core wired once on a machine: the console and the program's end, each given what
// it uses when it is made. Every action runs on it, and opens the configuration file on
// it (config::ConfigFile), which the end then closes.
#pragma once

#include "console/console.h"
#include "platform/platform.h"
#include "session/ending.h"

namespace solfara::session {

struct Session {
  /// Wires the parts on the machine; nothing is drawn or opened yet.
  explicit Session(platform::Machine& machine);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::Machine& machine;
  // The console reports to the ending, made last: it only keeps it until then.
  console::Console console;
  Ending ending;
};

}  // namespace solfara::session
