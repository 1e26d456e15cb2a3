// Numbered failures, their messages, and the one way a step reports one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "failures/site.h"
#include "platform/platform.h"

namespace solfara::failures {

// The failures the program's steps raise; the number selects the message.
enum class FailureCode : std::uint8_t {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// The message of a numbered failure; "Unprintable error" for a number without one.
std::string_view FailureMessage(FailureCode code);

/// The failure for a critical device error, tested in the fixed order.
FailureCode CriticalFailureCode(const platform::CriticalError& error);

// A numbered failure and its place, given back to a caller that reports it: by the console's
// output alone, whose report would go out through itself.
struct Failure {
  FailureCode code;
  Site site;
};

// Where failing steps report: the program's end. Neither report returns.
class Failures {
 public:
  virtual ~Failures() = default;
  /// Reports a numbered failure with the place it was raised at, and ends the program.
  [[noreturn]] virtual void ReportFailure(FailureCode code, Site site) = 0;
  /// Reports a break typed at a prompt, and ends the program.
  [[noreturn]] virtual void ReportBreak() = 0;
  /// Reports the failure given back, if there is one; returns when there is none.
  void ReportAny(const std::optional<Failure>& failure) {
    if (failure) ReportFailure(failure->code, failure->site);
  }
};

}  // namespace solfara::failures
