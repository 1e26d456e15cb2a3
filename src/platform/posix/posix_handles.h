// Standard input and output as the launcher sees them: the console or redirected.
#pragma once

#include "platform/platform.h"

namespace solfara::platform {

class PosixHandles final : public StdHandles {
 public:
  PosixHandles();
  bool InputIsConsole() const override { return input_console_; }
  bool OutputIsConsole() const override { return output_console_; }
  std::optional<std::uint8_t> ReadInput() override;
  FileStatus WriteOutput(std::string_view bytes) override;

 private:
  bool input_console_;
  bool output_console_;
};

}  // namespace solfara::platform
