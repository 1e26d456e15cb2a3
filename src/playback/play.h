#pragma once

#include "config/config_file.h"
#include "console/console.h"
#include "console/ending.h"
#include "platform/platform.h"

namespace solfara::playback {

struct PlayContext {
  platform::Machine& machine;
  console::Console& console;
  console::Ending& ending;
  config::ConfigFile& file;
};

/// The play line: player command, one blank, entry.
std::string PlayLine(std::string_view player, std::string_view entry);

/// "-L": every entry in order up to the first blank one; the file stays open meanwhile.
[[noreturn]] void RunListPlay(PlayContext& context);

/// "-R": one entry drawn at random, or the bell and a message when none is configured.
[[noreturn]] void RunRandomPlay(PlayContext& context);

}  // namespace solfara::playback
