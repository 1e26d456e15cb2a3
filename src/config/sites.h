// One fixed place for every call of the dialogue's that can fail.
#pragma once

#include "failures/site.h"

namespace solfara::config {

// The second values rise in the order in which the dialogue makes its calls.
inline constexpr failures::Site kSiteDialoguePlayer{0x1000, 0x0106};
inline constexpr failures::Site kSiteDialogueNumberText{0x1000, 0x0122};
inline constexpr failures::Site kSiteDialogueNumber{0x1000, 0x0130};
inline constexpr failures::Site kSiteDialogueEndText{0x1000, 0x013E};
// Shared by all the entry questions, so it does not tell which one failed.
inline constexpr failures::Site kSiteDialogueEntry{0x1000, 0x0152};
inline constexpr failures::Site kSiteDialogueCloseBefore{0x1000, 0x01B6};
inline constexpr failures::Site kSiteDialogueOpen{0x1000, 0x01C4};
inline constexpr failures::Site kSiteDialogueWritePlayer{0x1000, 0x01D2};
// Likewise one site for records 2 to 21.
inline constexpr failures::Site kSiteDialogueWriteEntry{0x1000, 0x01F6};
inline constexpr failures::Site kSiteDialogueClose{0x1000, 0x0214};

}  // namespace solfara::config
