// Running one command line through the command interpreter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/ending.h"
#include "platform/platform.h"

namespace solfara::playback {

inline constexpr std::size_t MAX_COMMAND_LENGTH = 124;

/// The interpreter's command tail: length byte, "/C", a blank, the command, CR.
std::string InterpreterTail(std::string_view command);

/// The value of the first "COMSPEC=" environment string, or the fallback.
std::string InterpreterPath(const std::vector<std::string>& environment,
                            const std::string& fallback);

/// Runs the command and waits; the screen and the break setting are handed over around it.
void RunCommand(platform::Machine& machine, console::Console& console, console::Ending& ending,
                std::string_view command, console::Site site);

}  // namespace solfara::playback
