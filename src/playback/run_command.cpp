#include "playback/run_command.h"

namespace solfara::playback {

using failures::FailureCode;

std::string InterpreterPath(const std::vector<std::string>& environment,
                            const std::string& fallback) {
  constexpr std::string_view kName = "COMSPEC=";
  for (const std::string& entry : environment) {
    // The first match wins even when its value is empty; the fallback serves only when no string
    // has the name.
    if (entry.compare(0, kName.size(), kName) == 0) return entry.substr(kName.size());
  }
  return fallback;
}

void RunCommand(session::Session& session, std::string_view command, failures::Site site) {
  platform::Machine& machine = session.machine;
  console::Output& output = session.output;
  session::Ending& ending = session.ending;
  // The interpreter's tail, "/C " and the command, holds at most 127 characters.
  if (command.size() > MAX_COMMAND_LENGTH) {
    ending.ReportFailure(FailureCode::kIllegalFunctionCall, site);
  }
  const std::string path =
      InterpreterPath(machine.host.Environment(), machine.processes.DefaultInterpreter());

  machine.host.RestoreBreakChecking();
  ending.ReportAny(output.HandOverCursor());
  const platform::StartError error = machine.processes.Run(path, command);
  output.RetakeCursor();
  machine.host.BreakCheckingOff();

  // Reported only now, with the screen and the break setting the launcher's own again.
  if (error == platform::StartError::kNoMemory) {
    ending.ReportFailure(FailureCode::kOutOfMemory, site);
  }
  if (error != platform::StartError::kNone) {
    ending.ReportFailure(FailureCode::kIllegalFunctionCall, site);
  }
}

}  // namespace solfara::playback
