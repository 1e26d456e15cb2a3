// The command interpreter started as a child process and waited for.
#pragma once

#include "platform/platform.h"

namespace solfara::platform {

class PosixProcesses final : public Processes {
 public:
  std::string DefaultInterpreter() const override { return "/bin/sh"; }
  StartError Run(const std::string& interpreter, std::string_view command) override;
};

}  // namespace solfara::platform
