// The command interpreter started as a child process and waited for.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace solfara::platform {

/// The command line that asks the interpreter to run one command and return:
/// "INTERPRETER" /C COMMAND, the command byte for byte up to a NUL; the name alone when
/// the command is empty.
std::wstring InterpreterCommandLine(std::string_view interpreter, std::string_view command);

/// The start failure a CreateProcessW error means.
StartError StartErrorOf(std::uint32_t error);

class Win32Processes final : public Processes {
 public:
  std::string DefaultInterpreter() const override;
  StartError Run(const std::string& interpreter, std::string_view command) override;
};

}  // namespace solfara::platform
