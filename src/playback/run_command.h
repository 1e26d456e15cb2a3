// Running one command line through the command interpreter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/session.h"
#include "console/site.h"

namespace solfara::playback {

/// The longest command the interpreter's tail holds after "/C ".
inline constexpr std::size_t MAX_COMMAND_LENGTH = 124;

/// The value of the first "COMSPEC=" environment string, or the fallback.
std::string InterpreterPath(const std::vector<std::string>& environment,
                            const std::string& fallback);

/// Runs the command and waits; the screen and the break setting are handed over around it.
void RunCommand(config::Session& session, std::string_view command, console::Site site);

}  // namespace solfara::playback
