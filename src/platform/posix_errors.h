// What an errno means for a step on the configuration file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::platform {

enum class FileStep : std::uint8_t { kOpen, kCreate, kRead, kWrite, kFlush, kClose };

/// The launcher's condition for an errno met at a step.
FileStatus StatusOfErrno(int error, FileStep step);

}  // namespace solfara::platform
