/*
 * Asks all questions first, keeping the answers in memory, and then writes them through one
 * ConfigFile in a single open and close.
 */
#include "config/dialogue.h"

#include <array>

#include "config/config_file.h"
#include "config/sites.h"

namespace solfara::config {

void RunConfigurationDialogue(session::Session& session) {
  console::Console& console = session.console;
  ConfigFile file(session);
  console.ClearScreen();
  const Bytes player = console.ReadItem(".VOC FILE PLAYER (AND PATH?) ", kSiteDialoguePlayer);
  std::array<Bytes, ENTRY_COUNT> entries;
  for (int k = 1; k <= ENTRY_COUNT; ++k) {
    console.PrintText(".VOC FILE NUMBER ", kSiteDialogueNumberText);
    console.PrintNumber(static_cast<float>(k), kSiteDialogueNumber);
    console.PrintText(" ([ENTER] ALONE TO END) ", kSiteDialogueEndText);
    entries[k - 1] = console.ReadLine("", kSiteDialogueEntry);
    // The remaining entries stay empty and are still written, as 30 blanks, so older names do not
    // survive: after two names and a bare Enter, records 4 to 21 are blank.
    if (entries[k - 1].empty()) break;
  }
  // Nothing is written until the last answer is in, so a break leaves the file as it was.
  file.CloseConfigFile(kSiteDialogueCloseBefore);
  file.OpenConfigFile(kSiteDialogueOpen);
  file.WriteConfigRecord(1, player, kSiteDialogueWritePlayer);
  for (int k = 1; k <= ENTRY_COUNT; ++k) {
    file.WriteConfigRecord(k + 1, entries[k - 1], kSiteDialogueWriteEntry);
  }
  file.CloseConfigFile(kSiteDialogueClose);
}

}  // namespace solfara::config
