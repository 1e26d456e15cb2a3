// The core wired once on a machine: the console, the configuration file and the
// program's end, each given what it uses when it is made. Every action runs on it.
#pragma once

#include "config/config_file.h"
#include "console/console.h"
#include "console/ending.h"
#include "platform/platform.h"

namespace solfara::config {

struct Session {
  /// Wires the parts on the machine; nothing is drawn or opened yet.
  explicit Session(platform::Machine& machine);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::Machine& machine;
  // The console and the file report to the ending, made last: they only keep it until then.
  console::Console console;
  ConfigFile file;
  console::Ending ending;
};

}  // namespace solfara::config
