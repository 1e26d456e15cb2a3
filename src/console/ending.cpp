#include "console/ending.h"

#include <cstdio>
#include <cstdlib>

namespace solfara::console {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

// The pause before the key prompt waits: a fixed count of turns, not a time.
void PauseBriefly() {
  volatile int turn = 0;
  for (int i = 200 * 1000; i > 0; --i) turn = i;
  (void)turn;
}

}  // namespace

std::string ReportLine(FailureCode code, Site site) {
  char location[10];
  std::snprintf(location, sizeof location, "%04X:%04X", site.segment, site.offset);
  std::string line(FailureMessage(code));
  line += " in ";
  line += "module ";
  line += MODULE_NAME;
  line += " at address ";
  line += location;
  return line;
}

Ending::Ending(platform::Machine& machine, Console& console, OpenFiles& files)
    : machine_(machine), console_(console), files_(files) {}

void Ending::Report(std::string_view line) {
  if (ending_) return;
  ending_ = true;
  std::string report(kLineEnd);
  report += line;
  report += kLineEnd;
  console_.DirectOutput(report);
}

void Ending::ReportFailure(FailureCode code, Site site) {
  Report(ReportLine(code, site));
  End(true);
}

void Ending::ReportBreak() {
  if (!ending_) {
    ending_ = true;
    machine_.keyboard.Discard();
    console_.DirectOutput("*Break*");
  }
  End(true);
}

void Ending::ReportShort(std::string_view message) {
  Report(message);
  End(false);
}

void Ending::EndProgram() {
  // What the action printed goes out now; a device error there is still its failure.
  console_.Flush();
  End(false);
}

void Ending::KeyPrompt() {
  // A stop from here on may let the shell print after the prompt: after "fg" the prompt
  // is printed again on a line of its own, where the cursor then stands.
  int continues = machine_.screen.Continues();
  console_.DirectOutput(kLineEnd);
  console_.DirectOutput(kKeyPrompt);
  PauseBriefly();
  machine_.keyboard.Open();
  machine_.keyboard.Discard();
  while (machine_.keyboard.ReadWholeKey().code == platform::KeyCode::kScreenChanged) {
    if (machine_.screen.Continues() == continues) continue;
    continues = machine_.screen.Continues();
    console_.DirectOutput(std::string(kLineEnd) + std::string(kKeyPrompt));
  }
  machine_.keyboard.Close();
  console_.DirectOutput(kLineEnd);
}

void Ending::End(bool failure) {
  ending_ = true;
  files_.CloseAtEnd();
  if (failure && console_.Interactive()) KeyPrompt();
  machine_.keyboard.Close();
  machine_.host.RestoreBreakChecking();
  machine_.host.Exit(0);
  std::abort();  // Exit does not come back
}

}  // namespace solfara::console
