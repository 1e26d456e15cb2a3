// The rest of Windows as the launcher needs it: the command tail, the clock, the
// environment, the error mode, the break setting and the exit.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/win32/win32_console.h"

namespace solfara::platform {

/// The command tail in a command line as typed: the text after the program's name, which
/// runs to its closing quote when it starts with one, else to the first blank or tab; in
/// code page 437.
Bytes CommandTailOf(std::wstring_view command_line);

/// One environment string as DOS keeps it: the name in capitals, in code page 437.
std::string DosEnvironmentString(std::wstring_view entry);

class Win32Host final : public Host {
 public:
  explicit Win32Host(Win32Console& console);
  Bytes CommandTail() const override { return tail_; }
  std::pair<int, int> Version() const override { return {5, 0}; }  // what Windows tells DOS
  TimeOfDayParts TimeOfDay() override;
  std::vector<std::string> Environment() const override;
  void BreakCheckingOff() override;
  void RestoreBreakChecking() override;
  [[noreturn]] void Exit(int code) override;

  /// Gives the console and the error mode back as they were found.
  void GiveBack();

 private:
  Win32Console& console_;
  Bytes tail_;
  UINT error_mode_;  // as found, handed to every command
};

}  // namespace solfara::platform
