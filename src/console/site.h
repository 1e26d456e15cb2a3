// Where a failing step was called from, as the failure report names it.
#pragma once

#include <cstdint>

namespace solfara::console {

// Two sites are equal only when both segment and offset match. A default Site, 0:0, equals none of
// the constants below.
struct Site {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const Site&) const = default;
};

// One fixed place for every call of a step that can fail.
inline constexpr Site kSiteStartup{0x1000, 0x0038};
// The segment is the same throughout and no offset repeats, so the offset alone tells these sites
// apart; a new entry needs an offset of its own to keep that.
inline constexpr Site kSiteOptionList1{0x1000, 0x0052};
inline constexpr Site kSiteOptionList2{0x1000, 0x0060};
inline constexpr Site kSiteOptionList3{0x1000, 0x006E};
inline constexpr Site kSiteOptionList4{0x1000, 0x007C};
inline constexpr Site kSiteDialoguePlayer{0x1000, 0x0106};
inline constexpr Site kSiteDialogueNumberText{0x1000, 0x0122};
inline constexpr Site kSiteDialogueNumber{0x1000, 0x0130};
inline constexpr Site kSiteDialogueEndText{0x1000, 0x013E};
inline constexpr Site kSiteDialogueEntry{0x1000, 0x0152};
// Kept apart from kSiteDialogueClose (0x01B6 against 0x0214), so a report can tell which of the
// two closes failed.
inline constexpr Site kSiteDialogueCloseBefore{0x1000, 0x01B6};
inline constexpr Site kSiteDialogueOpen{0x1000, 0x01C4};
inline constexpr Site kSiteDialogueWritePlayer{0x1000, 0x01D2};
inline constexpr Site kSiteDialogueWriteEntry{0x1000, 0x01F6};
inline constexpr Site kSiteDialogueClose{0x1000, 0x0214};
inline constexpr Site kSiteListClose{0x1000, 0x0254};
inline constexpr Site kSiteListOpen{0x1000, 0x0262};
inline constexpr Site kSiteListReadPlayer{0x1000, 0x0270};
inline constexpr Site kSiteListReadEntry{0x1000, 0x0290};
inline constexpr Site kSiteListRun{0x1000, 0x02BA};
// Steps with like names in different groups do not share a value: this open is 0x0302, while
// kSiteListOpen is 0x0262.
inline constexpr Site kSiteRandomOpen{0x1000, 0x0302};
inline constexpr Site kSiteRandomReadPlayer{0x1000, 0x0310};
inline constexpr Site kSiteRandomReadEntry{0x1000, 0x0364};
inline constexpr Site kSiteRandomBeep{0x1000, 0x0372};
inline constexpr Site kSiteRandomMessage{0x1000, 0x037C};
inline constexpr Site kSiteRandomClose{0x1000, 0x03A0};
inline constexpr Site kSiteRandomRun{0x1000, 0x03C2};

}  // namespace solfara::console
