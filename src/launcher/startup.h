// The checks made before the command line is looked at.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "session/ending.h"

namespace solfara::launcher {

enum class MemoryState : std::uint8_t { kOk, kTooSmall, kArenaDamaged, kHeapCorrupt };

// What the start-up's memory steps find, as DOS has them. A real machine's memory is its
// process's, which always holds the program and is never damaged: the steps find it fine, and
// only a test says otherwise.
struct MemorySteps {
  MemoryState program = MemoryState::kOk;  // whether the program's memory holds data and stack
  MemoryState free = MemoryState::kOk;     // taking the free memory for the program's own use
  bool text_storage = true;                // whether storage for texts can be set up
};

/// Checks the platform's version and the memory steps and switches break checking off; ends
/// the program through the ending when a check fails.
void RunStartupChecks(platform::Host& host, const MemorySteps& memory, session::Ending& ending);

}  // namespace solfara::launcher
