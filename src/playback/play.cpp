#include "playback/play.h"

#include "config/config_file.h"
#include "playback/random_generator.h"
#include "playback/run_command.h"
#include "playback/sites.h"

namespace solfara::playback {

std::string PlayLine(std::string_view player, std::string_view entry) {
  std::string line(player);
  line += ' ';
  line += entry;
  return line;
}

void RunListPlay(session::Session& s) {
  config::ConfigFile file(s);
  file.CloseConfigFile(kSiteListClose);
  file.OpenConfigFile(kSiteListOpen);
  const std::string player = file.ReadConfigRecord(1, kSiteListReadPlayer);
  for (int k = 1; k <= config::ENTRY_COUNT; ++k) {
    // Record 1 is the player, so entry 1 comes from record 2.
    const std::string entry = file.ReadConfigRecord(k + 1, kSiteListReadEntry);
    if (entry.empty()) break;
    RunCommand(s, PlayLine(player, entry), kSiteListRun);
  }
  s.ending.EndProgram();
}

void RunRandomPlay(session::Session& s) {
  config::ConfigFile file(s);
  file.OpenConfigFile(kSiteRandomOpen);
  file.ReadWhole();  // never one save's player with another's entry
  const std::string player = file.ReadConfigRecord(1, kSiteRandomReadPlayer);
  RandomGenerator generator;
  (void)generator.Seed(-TimeOfDay(s.machine.host.TimeOfDay()));
  std::string entry;
  for (;;) {
    const std::int32_t record = DrawRecord(generator);
    entry = file.ReadConfigRecord(record, kSiteRandomReadEntry);
    if (record == 2 && entry.empty()) {
      s.output.Beep(kSiteRandomBeep);
      s.output.PrintLine("PROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE",
                         kSiteRandomMessage);
      s.ending.EndProgram();
    }
    if (!entry.empty()) break;
  }
  file.CloseConfigFile(kSiteRandomClose);
  RunCommand(s, PlayLine(player, entry), kSiteRandomRun);
  s.ending.EndProgram();
}

}  // namespace solfara::playback
