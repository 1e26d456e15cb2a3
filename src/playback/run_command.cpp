#include "playback/run_command.h"

namespace solfara::playback {

std::string InterpreterTail(std::string_view command) {
  std::string tail;
  if (command.empty()) {
    tail.push_back('\0');
  } else {
    tail.push_back(static_cast<char>(3 + command.size()));
    tail += "/C ";
    tail += command;
  }
  tail.push_back('\r');
  return tail;
}

std::string InterpreterPath(const std::vector<std::string>& environment,
                            const std::string& fallback) {
  constexpr std::string_view kName = "COMSPEC=";
  for (const std::string& entry : environment) {
    if (entry.compare(0, kName.size(), kName) == 0) return entry.substr(kName.size());
  }
  return fallback;
}

void RunCommand(platform::Machine& machine, console::Console& console, console::Ending& ending,
                std::string_view command, console::Site site) {
  if (command.size() > MAX_COMMAND_LENGTH) ending.ReportFailure(5, site);
  const std::string tail = InterpreterTail(command);
  const std::string path =
      InterpreterPath(machine.host.Environment(), machine.processes.DefaultInterpreter());

  machine.host.RestoreBreakChecking();
  console.HandOverCursor();
  const platform::StartError error = machine.processes.Run(path, tail);
  console.RetakeCursor();
  machine.host.BreakCheckingOff();

  // Reported only now, with the screen and the break setting the launcher's own again.
  if (error == platform::StartError::kNoMemory) ending.ReportFailure(7, site);
  if (error != platform::StartError::kNone) ending.ReportFailure(5, site);
}

}  // namespace solfara::playback
