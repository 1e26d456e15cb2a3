// The start-up checks and the four ways the program ends: normally, on a
// numbered failure, on a break, and on a failure without a number.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/console.h"
#include "console/site.h"
#include "platform/platform.h"

namespace solfara::console {

using FailureCode = std::uint8_t;

/// The message of a numbered failure; "Unprintable error" for a number without one.
std::string_view FailureMessage(FailureCode code);

/// The failure number for a critical device error.
FailureCode CriticalFailureCode(const platform::CriticalError& error);

inline constexpr std::string_view MODULE_NAME = "SOLFARA ";

/// The one line of a numbered failure: message, module and location.
std::string ReportLine(FailureCode code, Site site);

class Ending {
 public:
  Ending(platform::Machine& machine, Console& console);

  /// Whatever must be closed at every end; it reports nothing itself.
  void SetFileCloser(std::function<void()> closer) { close_files_ = std::move(closer); }

  /// Checks the platform, then fixes the console's redirection; ends the program when a check
  /// fails.
  void RunStartupChecks();

  [[noreturn]] void ReportFailure(FailureCode code, Site site);
  [[noreturn]] void ReportBreak();
  [[noreturn]] void ReportShort(std::string_view message);
  [[noreturn]] void EndProgram();
  /// The critical-error handler: the platform call is abandoned and its failure reported.
  [[noreturn]] void RaiseCritical(const platform::CriticalError& error, Site site);

 private:
  [[noreturn]] void End(bool failure);
  void KeyPrompt();

  platform::Machine& machine_;
  Console& console_;
  std::function<void()> close_files_;
  bool ending_ = false;
};

}  // namespace solfara::console
