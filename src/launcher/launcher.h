// The main procedure: the command line, the one action it names, the end.
#pragma once

#include <string>
#include <string_view>

#include "launcher/startup.h"
#include "platform/platform.h"

namespace solfara::launcher {

/// The command tail as the options are compared with it: cut to the 126 bytes DOS keeps
/// of a tail, then leading blanks skipped, cut at the first CR or NUL, a to z in capitals.
std::string CommandTail(std::string_view raw);

/// Runs the program on a machine from its start-up checks to its end; never returns. The
/// memory steps find what is given, which on a real machine is always fine.
[[noreturn]] void RunProgram(platform::Machine& machine, const MemorySteps& memory = {});

}  // namespace solfara::launcher
