// The configuration dialogue.
#pragma once

#include "config/session.h"

namespace solfara::config {

/// "-C": asks for the player command and up to 20 sound files, then writes all 21 records.
void RunConfigurationDialogue(Session& session);

}  // namespace solfara::config
