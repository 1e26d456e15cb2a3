// The core wired once on a machine, each part made after the parts it uses and given them as
// it is made: the console's output, the file an action has open, the program's end, which
// reports through the one and closes the other, and the line reader, which ends through it.
// Every action runs on it, and opens the configuration file on it (config::ConfigFile).
#pragma once

#include "console/line_reader.h"
#include "console/output.h"
#include "console/take_item.h"
#include "platform/platform.h"
#include "session/ending.h"
#include "session/open_file.h"

namespace solfara::session {

struct Session {
  /// Wires the parts on the machine, new texts kept in the storage given; nothing is drawn or
  /// opened yet.
  explicit Session(platform::Machine& machine, console::TextStorage texts = console::TextStorage());
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::Machine& machine;
  console::Output output;
  OpenFile file;
  Ending ending;
  console::LineReader reader;
};

}  // namespace solfara::session
