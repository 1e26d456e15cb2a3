// The checks made before the command line is looked at.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "session/ending.h"

namespace solfara::launcher {

enum class MemoryState : std::uint8_t { kOk, kTooSmall, kArenaDamaged, kHeapCorrupt };

// What the program's memory steps find, as DOS has them: the start-up's, and the storage of
// new texts. A real machine's memory is its process's, which always holds the program and is
// never damaged, and whose end shows as a failed allocation: the steps find it fine, and only
// a test says otherwise.
struct MemorySteps {
  MemoryState program = MemoryState::kOk;  // whether the program's memory holds data and stack
  MemoryState free = MemoryState::kOk;     // taking the free memory for the program's own use
  bool text_storage = true;                // whether storage for texts can be set up
  int texts_refused = 0;                   // the next this many new texts find no storage
};

/// Checks the platform's version and the memory steps and switches break checking off; ends
/// the program through the ending when a check fails.
void RunStartupChecks(platform::Host& host, const MemorySteps& memory, session::Ending& ending);

}  // namespace solfara::launcher
