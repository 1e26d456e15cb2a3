// One fixed place for every call of list and random play that can fail.
#pragma once

#include "failures/site.h"

namespace solfara::playback {

// A failure report prints a site as segment and offset in four hex digits each, so this one reads
// 1000:0254. Changing a value therefore changes what the user sees. The offsets are all different,
// so the address in a report tells which call failed.
inline constexpr failures::Site kSiteListClose{0x1000, 0x0254};
inline constexpr failures::Site kSiteListOpen{0x1000, 0x0262};
inline constexpr failures::Site kSiteListReadPlayer{0x1000, 0x0270};
inline constexpr failures::Site kSiteListReadEntry{0x1000, 0x0290};
inline constexpr failures::Site kSiteListRun{0x1000, 0x02BA};
inline constexpr failures::Site kSiteRandomOpen{0x1000, 0x0302};
inline constexpr failures::Site kSiteRandomReadPlayer{0x1000, 0x0310};
inline constexpr failures::Site kSiteRandomReadEntry{0x1000, 0x0364};
inline constexpr failures::Site kSiteRandomBeep{0x1000, 0x0372};
inline constexpr failures::Site kSiteRandomMessage{0x1000, 0x037C};
inline constexpr failures::Site kSiteRandomClose{0x1000, 0x03A0};
inline constexpr failures::Site kSiteRandomRun{0x1000, 0x03C2};

}  // namespace solfara::playback
