// One fixed place for every call of the main procedure's that can fail.
#pragma once

#include "failures/site.h"

namespace solfara::launcher {

inline constexpr failures::Site kSiteStartup{0x1000, 0x0038};
// The calls of the actions, where a failed allocation within one is reported.
inline constexpr failures::Site kSiteDialogue{0x1000, 0x0040};
inline constexpr failures::Site kSiteRandomPlay{0x1000, 0x0046};
inline constexpr failures::Site kSiteListPlay{0x1000, 0x004C};
inline constexpr failures::Site kSiteOptionList1{0x1000, 0x0052};
inline constexpr failures::Site kSiteOptionList2{0x1000, 0x0060};
inline constexpr failures::Site kSiteOptionList3{0x1000, 0x006E};
inline constexpr failures::Site kSiteOptionList4{0x1000, 0x007C};

}  // namespace solfara::launcher
