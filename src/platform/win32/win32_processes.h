// The command interpreter started as a child process and waited for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace solfara::platform {

/// The command line that asks the interpreter to run one command and return:
/// "INTERPRETER" /C COMMAND, the command byte for byte up to a NUL; the name alone when
/// the command is empty.
std::wstring InterpreterCommandLine(std::string_view interpreter, std::string_view command);
/// The same with the interpreter's name as Windows holds it.
std::wstring InterpreterCommandLine(std::wstring_view interpreter, std::string_view command);

/// The interpreter's name as the environment holds it. The core found it among the
/// environment's strings in code page 437, where a character the page lacks is '?': the
/// COMSPEC string whose value reads so there gives the name back whole. Any other name is the
/// characters of its bytes.
std::wstring HeldName(std::string_view interpreter, const std::vector<std::wstring>& environment);

/// Whether a name names the file it spells: Windows drops a path's trailing blanks, so a name
/// that ends in one would start another file (on Linux it names no file at all).
bool NamesAFileAsItStands(std::wstring_view name);

/// The start failure a CreateProcessW error means.
StartError StartErrorOf(std::uint32_t error);

class Win32Processes final : public Processes {
 public:
  std::string DefaultInterpreter() const override;
  StartError Run(const std::string& interpreter, std::string_view command) override;
};

}  // namespace solfara::platform
