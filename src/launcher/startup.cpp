#include "launcher/startup.h"

#include "launcher/sites.h"

namespace solfara::launcher {

void RunStartupChecks(platform::Host& host, const MemorySteps& memory, session::Ending& ending) {
  const auto [major, minor] = host.Version();
  if (major < 2) ending.EndProgram();  // nothing printed
  if (major == 2 && minor < 10) ending.ReportShort("Requires DOS 2.10 or later");
  // Device errors reach ReportFailure with their own numbers (FileFailure, CriticalFailureCode).
  if (memory.program != MemoryState::kOk) ending.ReportShort("Out of memory");
  if (memory.free == MemoryState::kArenaDamaged) ending.ReportShort("DOS memory-arena error");
  if (memory.free != MemoryState::kOk) ending.ReportShort("Far heap corrupt");
  host.BreakCheckingOff();
  if (!memory.text_storage) {
    ending.ReportFailure(failures::FailureCode::kOutOfMemory, kSiteStartup);
  }
}

}  // namespace solfara::launcher
