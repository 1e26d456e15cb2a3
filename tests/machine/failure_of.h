// The numbered failure a run reported, read back out of its output.
#pragma once

#include <optional>
#include <string>

namespace solfara::testing {

struct Failure {
  std::string message;
  std::string location;  // SEGMENT:OFFSET
  bool operator==(const Failure&) const = default;
};

/// The last numbered failure report in the output, or nothing when there is none.
inline std::optional<Failure> FailureOf(const std::string& output) {
  static const std::string kMiddle = " in module SOLFARA  at address ";
  const std::size_t middle = output.rfind(kMiddle);
  if (middle == std::string::npos) return std::nullopt;
  const std::size_t line = output.rfind("\r\n", middle);
  const std::size_t start = line == std::string::npos ? 0 : line + 2;
  return Failure{output.substr(start, middle - start), output.substr(middle + kMiddle.size(), 9)};
}

/// Only the message of that failure; empty when there is none.
inline std::string FailureMessageOf(const std::string& output) {
  const std::optional<Failure> failure = FailureOf(output);
  return failure ? failure->message : std::string();
}

}  // namespace solfara::testing
