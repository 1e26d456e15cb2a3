// One fixed place for every call of the main procedure's that can fail.
#pragma once

#include "console/site.h"

namespace solfara::launcher {

inline constexpr console::Site kSiteStartup{0x1000, 0x0038};
// The calls of the actions, where a failed allocation within one is reported.
inline constexpr console::Site kSiteDialogue{0x1000, 0x0040};
inline constexpr console::Site kSiteRandomPlay{0x1000, 0x0046};
inline constexpr console::Site kSiteListPlay{0x1000, 0x004C};
inline constexpr console::Site kSiteOptionList1{0x1000, 0x0052};
inline constexpr console::Site kSiteOptionList2{0x1000, 0x0060};
inline constexpr console::Site kSiteOptionList3{0x1000, 0x006E};
inline constexpr console::Site kSiteOptionList4{0x1000, 0x007C};

}  // namespace solfara::launcher
