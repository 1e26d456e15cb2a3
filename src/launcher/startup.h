// The checks made before the command line is looked at.
#pragma once

#include "console/ending.h"
#include "platform/platform.h"

namespace solfara::launcher {

/// Checks the platform's version and memory and switches break checking off; ends the
/// program through the ending when a check fails.
void RunStartupChecks(platform::Host& host, console::Ending& ending);

}  // namespace solfara::launcher
