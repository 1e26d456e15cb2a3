// What an errno says of a step on a file.
#pragma once

#include "platform/platform.h"

namespace solfara::platform {

/// The condition an errno names.
FileCondition ConditionOfErrno(int error);

}  // namespace solfara::platform
