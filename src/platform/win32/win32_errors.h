// What a Win32 error says of a step on a file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::platform {

/// The condition a GetLastError value names.
FileCondition ConditionOfWin32Error(std::uint32_t error);

}  // namespace solfara::platform
