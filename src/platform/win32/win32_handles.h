// Standard input and output as the launcher sees them: the console or redirected.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace solfara::platform {

class Win32Handles final : public StdHandles {
 public:
  Win32Handles();
  bool InputIsConsole() const override { return input_console_; }
  bool OutputIsConsole() const override { return output_console_; }
  std::optional<std::uint8_t> ReadInput() override;
  FileStatus WriteOutput(std::string_view bytes) override;

 private:
  HANDLE input_;
  HANDLE output_;
  bool input_console_;
  bool output_console_;
};

}  // namespace solfara::platform
