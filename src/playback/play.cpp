#include "playback/play.h"

#include "playback/random_generator.h"
#include "playback/run_command.h"

namespace solfara::playback {

std::string PlayLine(std::string_view player, std::string_view entry) {
  std::string line(player);
  line += ' ';
  line += entry;
  return line;
}

void RunListPlay(PlayContext& c) {
  c.file.CloseConfigFile(console::kSiteListClose);
  c.file.OpenConfigFile(console::kSiteListOpen);
  const std::string player = c.file.ReadConfigRecord(1, console::kSiteListReadPlayer);
  for (int k = 1; k <= config::ENTRY_COUNT; ++k) {
    const std::string entry = c.file.ReadConfigRecord(k + 1, console::kSiteListReadEntry);
    if (entry.empty()) break;
    RunCommand(c.machine, c.console, c.ending, PlayLine(player, entry), console::kSiteListRun);
  }
  c.ending.EndProgram();
}

void RunRandomPlay(PlayContext& c) {
  c.file.OpenConfigFile(console::kSiteRandomOpen);
  c.file.ReadWhole();  // never one save's player with another's entry
  const std::string player = c.file.ReadConfigRecord(1, console::kSiteRandomReadPlayer);
  RandomGenerator generator;
  (void)generator.Seed(-TimeOfDay(c.machine.host.TimeOfDay()));
  std::string entry;
  for (;;) {
    const std::int32_t record = DrawRecord(generator);
    entry = c.file.ReadConfigRecord(record, console::kSiteRandomReadEntry);
    if (record == 2 && entry.empty()) {
      c.console.Beep(console::kSiteRandomBeep);
      c.console.PrintLine("PROGRAM MUST BE CONFIGURED WITH AT LEAST 1 .VOC FILE",
                          console::kSiteRandomMessage);
      c.ending.EndProgram();
    }
    if (!entry.empty()) break;
  }
  c.file.CloseConfigFile(console::kSiteRandomClose);
  RunCommand(c.machine, c.console, c.ending, PlayLine(player, entry), console::kSiteRandomRun);
  c.ending.EndProgram();
}

}  // namespace solfara::playback
