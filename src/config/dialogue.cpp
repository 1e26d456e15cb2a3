#include "config/dialogue.h"

#include <array>

#include "config/config_file.h"
#include "config/sites.h"

namespace solfara::config {

void RunConfigurationDialogue(session::Session& session) {
  console::Output& output = session.output;
  console::LineReader& reader = session.reader;
  ConfigFile file(session);
  session.ending.ReportAny(output.ClearScreen());
  const Bytes player = reader.ReadItem(".VOC FILE PLAYER (AND PATH?) ", kSiteDialoguePlayer);
  std::array<Bytes, ENTRY_COUNT> entries;
  for (int k = 1; k <= ENTRY_COUNT; ++k) {
    output.PrintText(".VOC FILE NUMBER ", kSiteDialogueNumberText);
    output.PrintNumber(static_cast<float>(k), kSiteDialogueNumber);
    output.PrintText(" ([ENTER] ALONE TO END) ", kSiteDialogueEndText);
    entries[k - 1] = reader.ReadLine("", kSiteDialogueEntry);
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
