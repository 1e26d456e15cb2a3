#pragma once

#include "config/config_file.h"
#include "console/console.h"

namespace solfara::config {

/// "-C": asks for the player command and up to 20 sound files, then writes all 21 records.
void RunConfigurationDialogue(console::Console& console, ConfigFile& file);

}  // namespace solfara::config
