// One fixed place for every call of the dialogue's that can fail.
#pragma once

#include "console/site.h"

namespace solfara::config {

inline constexpr console::Site kSiteDialoguePlayer{0x1000, 0x0106};
inline constexpr console::Site kSiteDialogueNumberText{0x1000, 0x0122};
inline constexpr console::Site kSiteDialogueNumber{0x1000, 0x0130};
inline constexpr console::Site kSiteDialogueEndText{0x1000, 0x013E};
inline constexpr console::Site kSiteDialogueEntry{0x1000, 0x0152};
inline constexpr console::Site kSiteDialogueCloseBefore{0x1000, 0x01B6};
inline constexpr console::Site kSiteDialogueOpen{0x1000, 0x01C4};
inline constexpr console::Site kSiteDialogueWritePlayer{0x1000, 0x01D2};
inline constexpr console::Site kSiteDialogueWriteEntry{0x1000, 0x01F6};
inline constexpr console::Site kSiteDialogueClose{0x1000, 0x0214};

}  // namespace solfara::config
