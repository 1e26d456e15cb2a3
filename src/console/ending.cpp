#include "console/ending.h"

#include <cstdio>
#include <cstdlib>

namespace solfara::console {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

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

void Ending::RunStartupChecks() {
  const auto [major, minor] = machine_.host.Version();
  if (major < 2) End(false);  // nothing printed
  if (major == 2 && minor < 10) ReportShort("Requires DOS 2.10 or later");
  // Critical device errors reach ReportFailure with their own number (CriticalFailureCode).
  if (machine_.host.ProgramMemory() != platform::MemoryState::kOk) ReportShort("Out of memory");
  const platform::MemoryState taken = machine_.host.TakeFreeMemory();
  if (taken == platform::MemoryState::kArenaDamaged) ReportShort("DOS memory-arena error");
  if (taken != platform::MemoryState::kOk) ReportShort("Far heap corrupt");
  machine_.host.BreakCheckingOff();
  if (!machine_.host.SetUpTextStorage()) ReportFailure(FailureCode::kOutOfMemory, kSiteStartup);
}

void Ending::ReportFailure(FailureCode code, Site site) {
  if (!ending_) {
    ending_ = true;
    std::string report(kLineEnd);
    report += ReportLine(code, site);
    report += kLineEnd;
    console_.DirectOutput(report);
  }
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
  if (!ending_) {
    ending_ = true;
    std::string report(kLineEnd);
    report += message;
    report += kLineEnd;
    console_.DirectOutput(report);
  }
  End(false);
}

void Ending::EndProgram() {
  End(false);
}

void Ending::KeyPrompt() {
  console_.DirectOutput(kLineEnd);
  console_.DirectOutput("Hit any key to return to system");
  PauseBriefly();
  machine_.keyboard.Open();
  machine_.keyboard.Discard();
  (void)machine_.keyboard.ReadKey();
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
