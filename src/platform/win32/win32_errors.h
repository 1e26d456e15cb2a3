// What a Win32 error means for a step on the configuration file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::platform {

/// The launcher's condition for a GetLastError value met at a step.
FileStatus StatusOfWin32Error(std::uint32_t error, FileStep step);

}  // namespace solfara::platform
