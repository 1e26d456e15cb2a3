// Running one command line through the command interpreter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "failures/site.h"
#include "session/session.h"

namespace solfara::playback {

/// The longest command the interpreter's tail holds after "/C ".
inline constexpr std::size_t MAX_COMMAND_LENGTH = 124;

/// The value of the first "COMSPEC=" environment string, or the fallback.
std::string InterpreterPath(const std::vector<std::string>& environment,
                            const std::string& fallback);

/// Runs the command and waits; the screen and the break setting are handed over around it.
void RunCommand(session::Session& session, std::string_view command, failures::Site site);

}  // namespace solfara::playback
