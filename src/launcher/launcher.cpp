#include "launcher/launcher.h"

#include <new>

#include "config/dialogue.h"
#include "launcher/sites.h"
#include "launcher/startup.h"
#include "playback/play.h"
#include "session/session.h"

namespace solfara::launcher {
namespace {

constexpr std::size_t kMaxTail = 126;  // what DOS keeps of a command tail

}  // namespace

std::string CommandTail(std::string_view raw) {
  // Leading blanks count towards the limit: 125 blanks followed by "-C" leave only "-".
  raw = raw.substr(0, kMaxTail);
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string tail;
  for (std::size_t i = start; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r' || c == '\0') break;
    // Clearing bit 20h turns 61h (a) into 41h (A); without the range test, 7Bh would become 5Bh.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c & ~0x20);
    tail.push_back(c);
  }
  return tail;
}

namespace {

void PrintOptionList(console::Output& output) {
  output.PrintLine("COMMAND LINE OPTIONS - ", kSiteOptionList1);
  output.PrintLine(" -C  CONFIGURE PROGRAM", kSiteOptionList2);
  output.PrintLine(" -R  RANDOM PLAY (USED IN BOOTING)", kSiteOptionList3);
  output.PrintLine(" -L  PLAY ALL FILES IN LIST", kSiteOptionList4);
}

}  // namespace

void RunProgram(platform::Machine& machine, const MemorySteps& memory) {
  session::Session session(machine, console::TextStorage(memory.texts_refused));
  // A failed allocation anywhere is out of memory at the call of the action it came from;
  // before the action, at the start-up's.
  failures::Site site = kSiteStartup;
  try {
    RunStartupChecks(machine.host, memory, session.ending);

    const std::string tail = CommandTail(machine.host.CommandTail());
    if (tail == "-C") {
      site = kSiteDialogue;
      config::RunConfigurationDialogue(session);
    } else if (tail == "-R") {
      site = kSiteRandomPlay;
      playback::RunRandomPlay(session);
    } else if (tail == "-L") {
      site = kSiteListPlay;
      playback::RunListPlay(session);
    } else {
      site = kSiteOptionList1;
      PrintOptionList(session.output);
    }
    session.ending.EndProgram();
  } catch (const std::bad_alloc&) {
    session.ending.ReportFailure(failures::FailureCode::kOutOfMemory, site);
  }
}

}  // namespace solfara::launcher
