// The configuration dialogue.
#pragma once

#include "session/session.h"

namespace solfara::config {

/// "-C": asks for the player command and up to 20 sound files, then writes all 21 records.
void RunConfigurationDialogue(session::Session& session);

}  // namespace solfara::config
