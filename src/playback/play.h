// List play and random play.
#pragma once

#include <string>
#include <string_view>

#include "session/session.h"

namespace solfara::playback {

/// The play line: player command, one blank, entry.
std::string PlayLine(std::string_view player, std::string_view entry);

/// "-L": every entry in order up to the first blank one; the file stays open meanwhile.
[[noreturn]] void RunListPlay(session::Session& session);

/// "-R": one entry drawn at random, or the bell and a message when none is configured.
[[noreturn]] void RunRandomPlay(session::Session& session);

}  // namespace solfara::playback
