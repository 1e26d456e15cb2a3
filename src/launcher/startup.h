// The checks made before the command line is looked at.
#pragma once

#include "platform/platform.h"
#include "session/ending.h"

namespace solfara::launcher {

/// Checks the platform's version and memory and switches break checking off; ends the
/// program through the ending when a check fails.
void RunStartupChecks(platform::Host& host, session::Ending& ending);

}  // namespace solfara::launcher
