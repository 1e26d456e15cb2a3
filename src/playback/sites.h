// One fixed place for every call of list and random play that can fail.
#pragma once

#include "console/site.h"

namespace solfara::playback {

inline constexpr console::Site kSiteListClose{0x1000, 0x0254};
inline constexpr console::Site kSiteListOpen{0x1000, 0x0262};
inline constexpr console::Site kSiteListReadPlayer{0x1000, 0x0270};
inline constexpr console::Site kSiteListReadEntry{0x1000, 0x0290};
inline constexpr console::Site kSiteListRun{0x1000, 0x02BA};
inline constexpr console::Site kSiteRandomOpen{0x1000, 0x0302};
inline constexpr console::Site kSiteRandomReadPlayer{0x1000, 0x0310};
inline constexpr console::Site kSiteRandomReadEntry{0x1000, 0x0364};
inline constexpr console::Site kSiteRandomBeep{0x1000, 0x0372};
inline constexpr console::Site kSiteRandomMessage{0x1000, 0x037C};
inline constexpr console::Site kSiteRandomClose{0x1000, 0x03A0};
inline constexpr console::Site kSiteRandomRun{0x1000, 0x03C2};

}  // namespace solfara::playback
