#include "launcher/launcher.h"

#include "config/config_file.h"
#include "config/dialogue.h"
#include "console/console.h"
#include "console/ending.h"
#include "playback/play.h"

namespace solfara::launcher {

std::string CommandTail(std::string_view raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string tail;
  for (std::size_t i = start; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r' || c == '\0') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c & ~0x20);
    tail.push_back(c);
  }
  return tail;
}

namespace {

void PrintOptionList(console::Console& console) {
  console.PrintLine("COMMAND LINE OPTIONS - ");
  console.PrintLine(" -C  CONFIGURE PROGRAM");
  console.PrintLine(" -R  RANDOM PLAY (USED IN BOOTING)");
  console.PrintLine(" -L  PLAY ALL FILES IN LIST");
}

}  // namespace

void RunProgram(platform::Machine& machine) {
  console::Console console(machine);
  console::Ending ending(machine, console);
  config::ConfigFile file(machine.files, ending);
  ending.SetFileCloser([&file] { file.CloseAtEnd(); });
  ending.RunStartupChecks();

  const std::string tail = CommandTail(machine.host.CommandTail());
  playback::PlayContext play{machine, console, ending, file};
  if (tail == "-C") {
    config::RunConfigurationDialogue(console, file);
  } else if (tail == "-R") {
    playback::RunRandomPlay(play);
  } else if (tail == "-L") {
    playback::RunListPlay(play);
  } else {
    PrintOptionList(console);
  }
  ending.EndProgram();
}

}  // namespace solfara::launcher
