// What an errno means for a step on the configuration file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::platform {

/// The launcher's condition for an errno met at a step.
FileStatus StatusOfErrno(int error, FileStep step);

}  // namespace solfara::platform
