// Where a failing step was called from, as the failure report names it. Each
// caller keeps the places of its own calls beside its code.
#pragma once

#include <cstdint>

namespace solfara::failures {

struct Site {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const Site&) const = default;
};

}  // namespace solfara::failures
