#include "launcher/launcher.h"

#include "config/dialogue.h"
#include "launcher/session.h"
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
  console.PrintLine("COMMAND LINE OPTIONS - ", console::kSiteOptionList1);
  console.PrintLine(" -C  CONFIGURE PROGRAM", console::kSiteOptionList2);
  console.PrintLine(" -R  RANDOM PLAY (USED IN BOOTING)", console::kSiteOptionList3);
  console.PrintLine(" -L  PLAY ALL FILES IN LIST", console::kSiteOptionList4);
}

}  // namespace

void RunProgram(platform::Machine& machine) {
  Session session(machine);
  session.ending.RunStartupChecks();

  const std::string tail = CommandTail(machine.host.CommandTail());
  playback::PlayContext play{machine, session.console, session.ending, session.file};
  if (tail == "-C") {
    config::RunConfigurationDialogue(session.console, session.file);
  } else if (tail == "-R") {
    playback::RunRandomPlay(play);
  } else if (tail == "-L") {
    playback::RunListPlay(play);
  } else {
    PrintOptionList(session.console);
  }
  session.ending.EndProgram();
}

}  // namespace solfara::launcher
