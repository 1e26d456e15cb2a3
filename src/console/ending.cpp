#include "console/ending.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace solfara::console {

using platform::CriticalKind;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct MessageRow {
  FailureCode code;
  std::string_view message;
};

constexpr MessageRow kFailureMessages[] = {
    {5, "Illegal function call"},    {7, "Out of memory"},   {14, "Out of string space"},
    {24, "Device timeout"},          {25, "Device fault"},   {27, "Out of paper"},
    {52, "Bad file name or number"}, {53, "File not found"}, {55, "File already open"},
    {57, "Device I/O error"},        {61, "Disk full"},      {62, "Input past end of file"},
    {63, "Bad record number"},       {67, "Too many files"}, {68, "Device unavailable"},
    {70, "Permission denied"},       {71, "Disk not ready"}, {72, "Disk-media error"},
    {75, "Path/File access error"},  {76, "Path not found"},
};

// The pause before the key prompt waits: a fixed count of turns, not a time.
void PauseBriefly() {
  volatile int turn = 0;
  for (int i = 200 * 1000; i > 0; --i) turn = i;
  (void)turn;
}

}  // namespace

std::string_view FailureMessage(FailureCode code) {
  for (const MessageRow& row : kFailureMessages) {
    if (row.code == code) return row.message;
  }
  return "Unprintable error";
}

FailureCode CriticalFailureCode(const platform::CriticalError& error) {
  if (error.sharing_violation) return 70;
  switch (error.kind) {
    case CriticalKind::kWriteProtect:
      return 70;
    case CriticalKind::kUnknownUnit:
      return 68;
    case CriticalKind::kOutOfPaper:
      return 27;
    case CriticalKind::kWriteFault:
      return 25;
    default:
      break;
  }
  if (!error.disk) return error.kind == CriticalKind::kNotReady ? 24 : 57;
  if (error.kind == CriticalKind::kNotReady) return 71;
  if (error.kind == CriticalKind::kUnknownMedia) return 72;
  return 57;
}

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

Ending::Ending(platform::Machine& machine, Console& console)
    : machine_(machine), console_(console) {
  console_.AttachEnding(this);
}

void Ending::RunStartupChecks() {
  // The redirection answers come first: even the short report follows them.
  console_.Start();
  const auto [major, minor] = machine_.host.Version();
  if (major < 2) End(false);  // nothing printed
  if (major == 2 && minor < 10) ReportShort("Requires DOS 2.10 or later");
  // The critical-error handler is this object: file and output steps call RaiseCritical.
  switch (machine_.host.ProgramMemory()) {
    case platform::MemoryState::kOk:
      break;
    default:
      ReportShort("Out of memory");
  }
  switch (machine_.host.TakeFreeMemory()) {
    case platform::MemoryState::kOk:
      break;
    case platform::MemoryState::kArenaDamaged:
      ReportShort("DOS memory-arena error");
    default:
      ReportShort("Far heap corrupt");
  }
  machine_.host.BreakCheckingOff();
  if (!machine_.host.SetUpTextStorage()) ReportFailure(7, kSiteStartup);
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

void Ending::RaiseCritical(const platform::CriticalError& error, Site site) {
  ReportFailure(CriticalFailureCode(error), site);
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
  if (close_files_) {
    auto closer = std::move(close_files_);
    closer();
  }
  if (failure && console_.Interactive()) KeyPrompt();
  machine_.keyboard.Close();
  machine_.host.RestoreBreakChecking();
  machine_.host.Exit(0);
  std::abort();  // Exit does not come back
}

}  // namespace solfara::console
