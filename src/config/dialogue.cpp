#include "config/dialogue.h"

#include <array>

namespace solfara::config {

void RunConfigurationDialogue(console::Console& console, ConfigFile& file) {
  console.ClearScreen();
  const Bytes player =
      console.ReadItem(".VOC FILE PLAYER (AND PATH?) ", console::kSiteDialoguePlayer);
  std::array<Bytes, ENTRY_COUNT> entries;
  for (int k = 1; k <= ENTRY_COUNT; ++k) {
    console.PrintText(".VOC FILE NUMBER ", console::kSiteDialogueNumberText);
    console.PrintNumber(static_cast<float>(k), console::kSiteDialogueNumber);
    console.PrintText(" ([ENTER] ALONE TO END) ", console::kSiteDialogueEndText);
    entries[k - 1] = console.ReadLine("", console::kSiteDialogueEntry);
    if (entries[k - 1].empty()) break;
  }
  // Nothing is written until the last answer is in, so a break leaves the file as it was.
  file.CloseConfigFile(console::kSiteDialogueCloseBefore);
  file.OpenConfigFile(console::kSiteDialogueOpen);
  file.WriteConfigRecord(1, player, console::kSiteDialogueWritePlayer);
  for (int k = 1; k <= ENTRY_COUNT; ++k) {
    file.WriteConfigRecord(k + 1, entries[k - 1], console::kSiteDialogueWriteEntry);
  }
  file.CloseConfigFile(console::kSiteDialogueClose);
}

}  // namespace solfara::config
